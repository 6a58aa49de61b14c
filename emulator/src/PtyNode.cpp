#include "PtyNode.h"

#include "NodeLinks.h"
#include "PrinterServer.h"
#include "SocketIo.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace kyvemu {

namespace {

void CloseFd(int* fd) {
    if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
    }
}

} // namespace

PtyNode::PtyNode(PrinterServer& printer) : printer_(printer) {}

PtyNode::~PtyNode() {
    Stop();
}

bool PtyNode::Initialize(const std::string& path, std::string* error) {
    if (path.empty()) {
        *error = "the USB pty path is empty";
        return false;
    }
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[128] = {};
    bool ok = masterFd_ >= 0 && ::grantpt(masterFd_) == 0 && ::unlockpt(masterFd_) == 0 &&
              ::ptsname_r(masterFd_, name, sizeof name) == 0;
    if (ok) {
        slavePath_ = name;
        holderFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        ok = holderFd_ >= 0;
    }
    termios mode{};
    if (ok && ::tcgetattr(holderFd_, &mode) == 0) {
        // A printer's node: bytes pass unchanged both ways, nothing is echoed or edited.
        ::cfmakeraw(&mode);
        mode.c_cflag |= CLOCAL | CREAD;
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        ok = ::tcsetattr(holderFd_, TCSANOW, &mode) == 0;
    }
    int packet = 1;
    ok = ok && ::ioctl(masterFd_, TIOCPKT, &packet) == 0;
    if (!ok) {
        *error = std::string("cannot make the USB pseudo-terminal: ") + std::strerror(errno);
        CloseFd(&holderFd_);
        CloseFd(&masterFd_);
        return false;
    }
    if (::symlink(name, path.c_str()) != 0) {
        *error = "cannot make the USB node link \"" + path + "\": " + std::strerror(errno);
        CloseFd(&holderFd_);
        CloseFd(&masterFd_);
        return false;
    }
    path_ = path;
    return true;
}

bool PtyNode::Start() {
    if (masterFd_ < 0 || !stop_.Valid()) {
        return false;
    }
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void PtyNode::Stop() {
    stop_.Signal();
    if (thread_.joinable()) {
        thread_.join();
    }
    CloseCommandLink();
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
    CloseFd(&holderFd_);
    CloseFd(&masterFd_);
}

void PtyNode::Loop() {
    while (!stop_.IsSignalled()) {
        pollfd fds[3] = {{masterFd_, POLLIN | POLLPRI, 0}, {stop_.Fd(), POLLIN, 0}, {commandFd_, POLLIN, 0}};
        const nfds_t count = commandFd_ >= 0 ? 3 : 2;
        const int ready = ::poll(fds, count, answer_.empty() ? -1 : kAnswerIdleMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (fds[1].revents & POLLIN) != 0) {
            break;
        }
        try {
            if (ready == 0) {
                // The answer paused without a whole frame (a printer without frames): it goes as it stands.
                ToReader(answer_);
                answer_.clear();
                continue;
            }
            if (count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                FromPrinter();
            }
            if ((fds[0].revents & (POLLIN | POLLPRI)) != 0) {
                FromReader();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kyvern-emulator: USB pty: %s\n", e.what());
        }
    }
}

void PtyNode::FromReader() {
    char packet[16 * 1024 + 1];
    const ssize_t n = ::read(masterFd_, packet, sizeof packet);
    if (n <= 0) {
        return; // EAGAIN, or nothing: the holder keeps the pair whole, so the master is never hung up
    }
    const unsigned char control = static_cast<unsigned char>(packet[0]);
    if (control == TIOCPKT_DATA) {
        if (n > 1) {
            ToCommandLink(std::string(packet + 1, static_cast<size_t>(n - 1)));
        }
        return;
    }
    // Output resumed (TCOON after TCOOFF) is the reader's status request; the stop that comes before it, and
    // the flush and flow-mode notices, ask for nothing.
    if ((control & TIOCPKT_START) != 0) {
        ToReader(ReadStatus());
    }
}

void PtyNode::FromPrinter() {
    char chunk[16 * 1024];
    const ssize_t n = ::read(commandFd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (n <= 0) {
        // The printer ended the link (a restart): what came goes out, the next write makes another link.
        ToReader(answer_);
        answer_.clear();
        CloseCommandLink();
        return;
    }
    answer_.append(chunk, static_cast<size_t>(n));
    size_t whole;
    while ((whole = nodelinks::WholeAnswerLength(answer_)) != 0) {
        ToReader(answer_.substr(0, whole));
        answer_.erase(0, whole);
    }
}

bool PtyNode::ToCommandLink(const std::string& bytes) {
    if (commandFd_ < 0 && (commandFd_ = nodelinks::OpenLink(printer_)) < 0) {
        return false; // switched off, or too many links: the bytes are lost as on a dead device
    }
    if (!SocketIo::SendAll(commandFd_, bytes, stop_.Fd(), kStatusTimeoutMs)) {
        CloseCommandLink();
        return false;
    }
    return true;
}

void PtyNode::ToReader(const std::string& bytes) {
    size_t sent = 0;
    bool dropped = false;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(masterFd_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN && !dropped) {
            // The reader's queue is full: it holds answers nobody read (their reader went away). They go, so
            // that the printer keeps answering whoever comes next; an answer whose start went with them goes
            // too, so the queue always begins with a whole answer.
            ::tcflush(holderFd_, TCIFLUSH);
            if (sent > 0) {
                return;
            }
            dropped = true;
            continue;
        }
        return; // still no room: this answer is lost as well
    }
}

std::string PtyNode::ReadStatus() {
    return nodelinks::ReadStatus(printer_, stop_.Fd(), kStatusTimeoutMs);
}

void PtyNode::CloseCommandLink() {
    if (commandFd_ >= 0) {
        ::close(commandFd_);
        commandFd_ = -1;
    }
}

} // namespace kyvemu
