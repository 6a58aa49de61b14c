/*
 * Serves JSON request lines on a Unix stream socket and answers each with one line. Initialize
 * claims the socket path and listens, Start runs Loop on its own thread, and Stop wakes and joins
 * that thread before the socket goes away. Loop waits with poll on the stop event, the listening
 * socket and the clients, cuts received bytes into lines and passes them to
 * ControlCommands::Handle. One thread serves the clients in turn, so requests on this channel are
 * handled one after another.
 */
#include "ControlServer.h"

#include "SocketIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace kyvemu {

namespace {

constexpr int kSendTimeoutMs = 10000;

// One accepted connection. Loop owns fd and closes it; buffer keeps the bytes of an unfinished
// line between two recv calls.
struct Client {
    int fd;
    std::string buffer;
};

// Whether a program listens on the Unix socket of that address (a stale socket file refuses the connection).
bool SomeoneListens(const sockaddr_un& address) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool listens = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return listens;
}

} // namespace

ControlServer::ControlServer(ControlContext context, std::function<void()> onQuit)
    : context_(context), onQuit_(std::move(onQuit)) {}

ControlServer::~ControlServer() {
    Stop();
}

bool ControlServer::Initialize(const std::string& path, std::string* error, Access access) {
    sockaddr_un address{};
    // The path must leave room for the terminating NUL, which the memcpy below copies too: with
    // the 108 bytes of sun_path on Linux, 107 is the longest path accepted.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        *error = "control socket path \"" + path + "\" is empty or longer than " +
                 std::to_string(sizeof(address.sun_path) - 1) + " bytes";
        return false;
    }
    if (!stop_.Valid()) {
        *error = "cannot create an eventfd";
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link is refused as "not a socket" even when it
    // points to one. Only a socket nobody answers on is removed, because bind fails while the file
    // exists.
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *error = "control socket path \"" + path + "\" exists and is not a socket";
            return false;
        }
        if (SomeoneListens(address)) {
            *error = "another program already listens on control socket " + path;
            return false;
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("cannot create a Unix socket: ") + std::strerror(errno);
        return false;
    }
    // Nobody can connect before listen(), so the mode is set in between.
    const mode_t mode = access == Access::kGroup ? 0660 : 0600;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::chmod(path.c_str(), mode) != 0 ||
        ::listen(fd, 16) != 0) {
        *error = "cannot listen on control socket " + path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    listenFd_ = fd;
    path_ = path;
    return true;
}

bool ControlServer::Start() {
    // Needs a successful Initialize first, and refuses a second start while a thread is still
    // attached.
    if (listenFd_ < 0 || thread_.joinable()) {
        return false;
    }
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The join must come before the close, since Loop polls and accepts on listenFd_. A repeated call
// finds no thread and listenFd_ at -1, so it closes and unlinks nothing twice.
void ControlServer::Stop() {
    stop_.Signal();
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(path_.c_str());
    }
}

void ControlServer::Loop() {
    std::vector<Client> clients;
    // An exception leaving a thread function would end the whole process, so it is caught and
    // reported here.
    try {
        char chunk[4096];
        bool running = true;
        while (running) {
            std::vector<pollfd> fds;
            // The order is fixed: entry 0 is the stop event, entry 1 the listening socket, and
            // clients[i] is at fds[i + 2].
            fds.push_back({stop_.Fd(), POLLIN, 0});
            fds.push_back({listenFd_, POLLIN, 0});
            for (const auto& client : clients) {
                fds.push_back({client.fd, POLLIN, 0});
            }
            int n = ::poll(fds.data(), fds.size(), -1);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                break;
            }
            // Only the clients that were polled have an entry in fds; a client accepted now waits a round.
            const size_t polled = clients.size();
            if ((fds[1].revents & POLLIN) != 0) {
                int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // Above the limit the connection is still accepted and then closed; left
                    // pending, it would make poll return at once each round.
                    if (clients.size() >= kMaxClients) {
                        ::close(fd);
                    } else {
                        clients.push_back({fd, std::string()});
                    }
                }
            }
            std::vector<size_t> gone;
            for (size_t i = 0; i < polled && running; ++i) {
                if ((fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                Client& client = clients[i];
                ssize_t got = ::recv(client.fd, chunk, sizeof(chunk), 0);
                if (got <= 0) {
                    if (got < 0 && errno == EINTR) {
                        continue;
                    }
                    gone.push_back(i);
                    continue;
                }
                client.buffer.append(chunk, static_cast<size_t>(got));
                size_t end;
                // One recv may bring several lines or part of one: "a\nb" handles "a" and keeps
                // "b" until its line end arrives.
                while (running && (end = client.buffer.find('\n')) != std::string::npos) {
                    std::string line = client.buffer.substr(0, end);
                    client.buffer.erase(0, end + 1);
                    if (!line.empty() && line.back() == '\r') {
                        line.pop_back();
                    }
                    if (line.empty()) {
                        continue;
                    }
                    bool quit = false;
                    std::string answer = ControlCommands::Handle(line, context_, &quit);
                    answer.push_back('\n');
                    SocketIo::SendAll(client.fd, answer, stop_.Fd(), kSendTimeoutMs);
                    if (quit) {
                        // Called on the loop thread after the answer was sent, so the callback
                        // must not call Stop, which would join its own thread.
                        onQuit_();
                        running = false;
                    }
                }
                if (client.buffer.size() > kMaxLine) {
                    SocketIo::SendAll(client.fd, "{\"ok\":false,\"error\":\"request line too long\"}\n", stop_.Fd(),
                                      kSendTimeoutMs);
                    gone.push_back(i);
                }
            }
            // Indexes in gone ascend, so erasing from the back keeps the remaining ones valid:
            // with 1 and 3, erasing 3 first leaves 1 in place.
            for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
                ::close(clients[*it].fd);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(*it));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kyvern-emulator: control channel: %s\n", e.what());
    }
    for (auto& client : clients) {
        ::close(client.fd);
    }
}

} // namespace kyvemu
