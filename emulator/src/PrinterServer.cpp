/*
 * Listens on a loopback address and gives accepted connections a PrinterLink of their own.
 * Initialize comes first, then Start, which runs two threads: AcceptLoop takes connections and
 * hands them to AdoptLink, and RestartLoop carries out restarts announced through the state's
 * RestartDue. SetPower plays the power switch by trading the listening socket for one that is only
 * bound, then closing the links. listenMutex_ guards the sockets and the power state, linksMutex_
 * the list of links; where both are needed, linksMutex_ is taken first.
 */
#include "PrinterServer.h"

#include "DeviceCommands.h"
#include "PrinterLink.h"
#include "PrinterState.h"
#include "SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kyvemu {

// Both references are passed on to every link, so the state and the journal must outlive the
// server.
PrinterServer::PrinterServer(PrinterState& state, Journal& journal, bool verbose)
    : state_(state), journal_(journal), verbose_(verbose) {}

PrinterServer::~PrinterServer() {
    Stop();
}

bool PrinterServer::IsLoopback(const std::string& host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) {
        return false;
    }
    return (ntohl(address.s_addr) >> 24) == 127;
}

int PrinterServer::Bind(const std::string& host, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // Lets the port be bound again while old connections on it are still in TIME_WAIT, as happens
    // after a power cycle.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int PrinterServer::Listen(const std::string& host, uint16_t port, std::string* error) {
    int fd = Bind(host, port);
    if (fd < 0 || ::listen(fd, 64) != 0) {
        *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

bool PrinterServer::Initialize(const std::string& host, uint16_t port, std::string* error) {
    if (!IsLoopback(host)) {
        *error = "refusing to listen on \"" + host + "\": only loopback addresses 127.x.y.z are allowed";
        return false;
    }
    if (!stop_.Valid() || !powerChanged_.Valid()) {
        *error = "cannot create an eventfd";
        return false;
    }
    int fd = Listen(host, port, error);
    if (fd < 0) {
        return false;
    }
    // With port 0 the system picks the port. Reading it back gives Address the real one, and lets
    // SetPower bind the same one again.
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::lock_guard<std::mutex> lock(listenMutex_);
    listenFd_ = fd;
    host_ = host;
    port_ = ntohs(address.sin_port);
    return true;
}

bool PrinterServer::SetPower(bool on, std::string* error) {
    {
        std::lock_guard<std::mutex> lock(listenMutex_);
        // An empty host_ means that Initialize has not succeeded yet. After Stop has begun, no new
        // socket may be opened, since Stop closes them last.
        if (stopping_ || host_.empty()) {
            *error = "the printer is not running";
            return false;
        }
        // No change of state, so the open links are left alone.
        if (on == powered_) {
            return true;
        }
        if (on) {
            // The address was kept bound while off: listening on it again cannot lose it to another program.
            if (reservedFd_ >= 0 && ::listen(reservedFd_, 64) == 0) {
                listenFd_ = reservedFd_;
                reservedFd_ = -1;
            } else {
                // Used when no socket was reserved or it could not listen. If this fails as well,
                // powered_ stays false and a later call can try again.
                if (reservedFd_ >= 0) {
                    ::close(reservedFd_);
                    reservedFd_ = -1;
                }
                int fd = Listen(host_, port_, error);
                if (fd < 0) {
                    return false;
                }
                listenFd_ = fd;
            }
        } else {
            if (listenFd_ >= 0) {
                // Shut down first: the accept thread may still be polling this socket, and its reference would
                // keep it listening (taking connections) for a moment after the close.
                ::shutdown(listenFd_, SHUT_RDWR);
                ::close(listenFd_);
                listenFd_ = -1;
            }
            // Bound but not listening: connections are refused, and no other program takes the port meanwhile.
            reservedFd_ = Bind(host_, port_);
        }
        powered_ = on;
        // Wakes the accept loop, which may be polling the old descriptor or, while off, none at
        // all.
        powerChanged_.Signal();
    }
    // Called after listenMutex_ is released: AdoptLink holds linksMutex_ while Powered takes
    // listenMutex_, so nesting them the other way round here could deadlock.
    if (!on) {
        CloseLinks();
    }
    return true;
}

bool PrinterServer::Powered() {
    std::lock_guard<std::mutex> lock(listenMutex_);
    return powered_;
}

// Reads without a lock: Initialize sets both fields and SetPower leaves them as they are.
std::string PrinterServer::Address() const {
    return host_ + ":" + std::to_string(port_);
}

bool PrinterServer::Start() {
    // Needs a successful Initialize, and refuses a second call while the accept thread exists.
    if (listenFd_ < 0 || thread_.joinable()) { // before the accept thread exists: no lock needed
        return false;
    }
    try {
        thread_ = std::thread([this] { AcceptLoop(); });
        restartThread_ = std::thread([this] { RestartLoop(); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void PrinterServer::RestartLoop() {
    try {
        // A restart is due only once its command's answer is on the wire: the link that sent it wakes this loop,
        // which sleeps otherwise. Cleared before the look, a wake that comes during a restart is looked at next.
        EventFd& due = state_.RestartDue();
        while (SocketIo::WaitReadable(due.Fd(), stop_.Fd(), -1) == SocketIo::Wait::kReady) {
            due.Clear();
            DeviceCommands::RunDueRestart(state_, *this, stop_.Fd());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kyvern-emulator: restart loop: %s\n", e.what());
    }
}

void PrinterServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(listenMutex_);
        stopping_ = true;
    }
    // stop_ is not cleared afterwards, so one signal ends both loops. listenMutex_ is already free
    // here; held across the joins, it would block the accept loop, which takes it on each pass.
    stop_.Signal();
    if (thread_.joinable()) {
        thread_.join();
    }
    if (restartThread_.joinable()) {
        restartThread_.join();
    }
    std::vector<std::unique_ptr<PrinterLink>> links;
    {
        std::lock_guard<std::mutex> lock(linksMutex_);
        // Taken out of the list first, so that linksMutex_ is not held while the link threads are
        // joined.
        links.swap(links_);
    }
    // All links are told to close before the first is joined, so they wind down side by side
    // instead of one after another.
    for (auto& link : links) {
        link->RequestClose();
    }
    links.clear(); // joins every link thread
    std::lock_guard<std::mutex> lock(listenMutex_);
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (reservedFd_ >= 0) {
        ::close(reservedFd_);
        reservedFd_ = -1;
    }
}

// Returns how many links were still running before the call. The links stay in the list; the next
// AdoptLink removes those that have ended.
int PrinterServer::CloseLinks() {
    std::lock_guard<std::mutex> lock(linksMutex_);
    int open = 0;
    for (auto& link : links_) {
        if (!link->Finished()) {
            ++open;
        }
        link->RequestClose();
    }
    return open;
}

int PrinterServer::LinkCount() {
    std::lock_guard<std::mutex> lock(linksMutex_);
    int open = 0;
    for (auto& link : links_) {
        if (!link->Finished()) {
            ++open;
        }
    }
    return open;
}

// The caller must hold linksMutex_. Erasing a link runs its destructor, which is quick here
// because Finished() is set at the very end of the link's thread.
void PrinterServer::ReapFinishedLinksNoLock() {
    for (auto it = links_.begin(); it != links_.end();) {
        if ((*it)->Finished()) {
            it = links_.erase(it); // joins the ended thread
        } else {
            ++it;
        }
    }
}

int PrinterServer::AdoptLink(int fd) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    ReapFinishedLinksNoLock();
    // Checked under linksMutex_, so a switch-off cannot miss this link: either powered_ is already
    // false here, or CloseLinks waits for the lock and finds the link in the list.
    if (!Powered()) {
        ::close(fd); // switched off while the connection was being taken
        return 0;
    }
    if (links_.size() >= kMaxLinks) {
        std::fprintf(stderr, "kyvern-emulator: too many links (%zu), connection refused\n", links_.size());
        ::close(fd);
        return 0;
    }
    int id = nextLinkId_++;
    auto link = std::make_unique<PrinterLink>(id, fd, state_, journal_, verbose_);
    // On failure Start has closed the socket itself, so there is no close here. The id is used up
    // all the same.
    if (!link->Start()) {
        std::fprintf(stderr, "kyvern-emulator: cannot start a thread for link %d\n", id);
        return 0;
    }
    if (verbose_) {
        std::fprintf(stderr, "kyvern-emulator: link %d connected\n", id);
    }
    links_.push_back(std::move(link));
    return id;
}

void PrinterServer::AcceptLoop() {
    try {
        while (true) {
            // The listening socket is replaced only under listenMutex_ by SetPower, which then wakes this
            // loop; an accept on the old descriptor (closed meanwhile) just fails and the loop looks again.
            int listenFd = -1;
            {
                std::lock_guard<std::mutex> lock(listenMutex_);
                // Cleared under the same lock that reads listenFd_: a power change after this
                // point signals again and ends the poll below.
                powerChanged_.Clear();
                listenFd = listenFd_;
            }
            pollfd fds[3] = {{stop_.Fd(), POLLIN, 0}, {powerChanged_.Fd(), POLLIN, 0}, {listenFd, POLLIN, 0}};
            // While the power is off there is no listening socket, so only the two event
            // descriptors are polled.
            int ready = ::poll(fds, listenFd >= 0 ? 3 : 2, -1);
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                break;
            }
            if ((fds[1].revents & POLLIN) != 0 || listenFd < 0 || (fds[2].revents & POLLIN) == 0) {
                continue;
            }
            int fd = -1;
            {
                std::lock_guard<std::mutex> lock(listenMutex_);
                // Checked again under the lock, because SetPower may have closed the polled
                // descriptor since poll returned.
                if (listenFd_ != listenFd) {
                    continue; // switched off meanwhile
                }
                fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            }
            if (fd < 0) {
                continue;
            }
            // The links use blocking sockets.
            int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) {
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            }
            // Sends small answers at once instead of gathering them, which also keeps the pieces
            // of SendInPieces apart.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            AdoptLink(fd);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kyvern-emulator: accept loop: %s\n", e.what());
    }
}

} // namespace kyvemu
