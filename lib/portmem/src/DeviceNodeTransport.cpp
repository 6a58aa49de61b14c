/*
 * Carries the printer's bytes over a character device that is opened without blocking. Open makes
 * the descriptor and notes whether it is a terminal; Write and ReadSome then try the system call
 * first and wait for readiness when the device would block. The terminal flag steers the later
 * calls: a read of zero bytes is a hang-up on a terminal and a short packet elsewhere, and a
 * status request needs flow control on a terminal and nothing elsewhere. Open must succeed before
 * data can pass or LockKey can name the device.
 */
#include "DeviceNodeTransport.h"

#include "FdWait.h"

#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace portmem {

namespace {
// A read of zero bytes is a short packet of the device, not the end of the link; the next try waits this long
// at most so that a device that keeps signalling readiness cannot spin the call.
constexpr int kEmptyReadPauseMs = 10;

// A terminal line carries the printer wire: raw bytes both ways, no echo, no line discipline, no signals.
bool MakeRaw(int fd) {
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) {
        return false;
    }
    ::cfmakeraw(&mode);
    // CLOCAL ignores the modem control lines, so a missing carrier does not count as a hang-up;
    // CREAD enables the receiver.
    mode.c_cflag |= CLOCAL | CREAD;
    // With VMIN 1 and VTIME 0 a non-blocking read with nothing pending fails with EAGAIN instead
    // of returning zero, which leaves zero to mean a hang-up in ReadSome and DiscardInput.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &mode) == 0;
}
} // namespace

DeviceNodeTransport::DeviceNodeTransport(const PortAddress& address) : address_(address) {}

DeviceNodeTransport::~DeviceNodeTransport() {
    Close();
}

void DeviceNodeTransport::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

IoResult DeviceNodeTransport::Open(const WaitContext&, uint32_t* error) {
    // A second Open replaces the old descriptor; if it then fails, the transport stays closed.
    Close();
    int fd = -1;
    do {
        // O_NOCTTY keeps a terminal node from becoming the controlling terminal of the process.
        fd = ::open(address_.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = errno == ENXIO || errno == ENODEV ? platform::kErrorFileNotFound : ErrorFromErrno(errno);
        return IoResult::Failed;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        ::close(fd);
        *error = platform::kErrorInvalidParameter;
        return IoResult::Failed;
    }
    const bool terminal = ::isatty(fd) == 1;
    // A reader that went away between suspending and resuming its output must not leave the line stopped.
    if (terminal && (!MakeRaw(fd) || ::tcflow(fd, TCOON) != 0)) {
        *error = platform::kErrorInvalidParameter;
        ::close(fd);
        return IoResult::Failed;
    }
    // The fields are set after the last check, so a failed Open leaves fd_ at -1 and IsOpen false.
    fd_ = fd;
    device_ = info.st_rdev;
    terminal_ = terminal;
    return IoResult::Ok;
}

bool DeviceNodeTransport::IsUsable() {
    if (fd_ < 0) {
        return false;
    }
    pollfd pfd{};
    pfd.fd = fd_;
    pfd.events = POLLOUT;
    // The zero timeout makes this a snapshot. A poll result of 0 (output full, no fault) still
    // counts as usable, and the three fault flags are reported although events asks for POLLOUT
    // alone.
    return ::poll(&pfd, 1, 0) >= 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// Reads and drops what is pending until the device has no more; false means the link is closed,
// hung up or failing.
bool DeviceNodeTransport::DiscardInput() {
    if (fd_ < 0) {
        return false;
    }
    uint8_t scratch[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, scratch, sizeof scratch);
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return !terminal_; // a terminal reads nothing only once it is hung up
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Sends all the bytes, going on after partial writes: if 4 of 10 are accepted, the next try starts
// at data + 4 with 6 left. When the wait is stopped or times out, part of the data may already be
// sent, and the caller is not told how much.
IoResult DeviceNodeTransport::Write(const uint8_t* data, size_t count, const WaitContext& wait, uint32_t* error) {
    size_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, data + written, count - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            const IoResult waited = WaitForFd(fd_, POLLOUT, wait, -1, nullptr, error);
            if (waited != IoResult::Ok) {
                return waited;
            }
            continue;
        }
        *error = ErrorFromErrno(errno);
        return errno == EIO || errno == ENODEV ? IoResult::Closed : IoResult::Failed;
    }
    return IoResult::Ok;
}

// Returns after the first bytes that arrive, so the caller gets between 1 and size bytes on Ok.
// The read comes before any wait, so data already pending is delivered even when the deadline has
// passed.
IoResult DeviceNodeTransport::ReadSome(uint8_t* buffer, size_t size, size_t* received, const WaitContext& wait,
                                       uint32_t* error) {
    *received = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n > 0) {
            *received = static_cast<size_t>(n);
            return IoResult::Ok;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = ErrorFromErrno(errno);
            return errno == EIO || errno == ENODEV ? IoResult::Closed : IoResult::Failed;
        }
        if (n == 0 && terminal_) {
            *error = platform::kErrorNetnameDeleted; // hung up: the printer's side is gone
            return IoResult::Closed;
        }
        if (n == 0) {
            // Only the handles and the deadline can end the pause.
            const int paused =
                platform::PollWithHandles(nullptr, 0, wait.Handles(), wait.RemainingMs(kEmptyReadPauseMs));
            if (paused >= 0) {
                *error = platform::kErrorOperationAborted;
                return IoResult::Stopped;
            }
            if (wait.Expired()) {
                *error = platform::kErrorTimeout;
                return IoResult::TimedOut;
            }
            continue;
        }
        short revents = 0;
        const IoResult waited = WaitForFd(fd_, POLLIN, wait, -1, &revents, error);
        if (waited != IoResult::Ok) {
            return waited;
        }
        // POLLIN together with a hang-up goes back to the read, so the last bytes are delivered
        // before the link is reported closed.
        if ((revents & POLLIN) == 0 && (revents & (POLLHUP | POLLERR)) != 0) {
            *error = platform::kErrorNetnameDeleted;
            return IoResult::Closed;
        }
    }
}

namespace {
std::string StatusNodePath(const std::string& node) {
    return node + "-status";
}
} // namespace

bool DeviceNodeTransport::HasStatusChannel() const {
    struct stat info {};
    // The statusNode_ test keeps a status node from looking for a status node of its own, with the
    // suffix added twice.
    return !statusNode_ && ::stat(StatusNodePath(address_.devicePath).c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The channel is a separate transport with its own descriptor, owned by the caller; on failure the
// result is null and *error comes from its Open.
std::unique_ptr<ITransport> DeviceNodeTransport::OpenStatusChannel(const WaitContext& wait, uint32_t* error) {
    PortAddress status = address_;
    status.devicePath = StatusNodePath(address_.devicePath);
    auto channel = std::make_unique<DeviceNodeTransport>(status);
    channel->statusNode_ = true;
    if (channel->Open(wait, error) != IoResult::Ok) {
        return nullptr;
    }
    return channel;
}

IoResult DeviceNodeTransport::RequestStatus(const WaitContext&, uint32_t* error) {
    if (!terminal_) {
        return IoResult::Ok; // the read itself asks a printer-class device
    }
    if (::tcflow(fd_, TCOOFF) != 0 || ::tcflow(fd_, TCOON) != 0) {
        // The errno is saved first because the next tcflow may overwrite it. That extra TCOON
        // tries to resume the output in case the suspend took effect and the resume did not.
        const int failure = errno;
        ::tcflow(fd_, TCOON);
        *error = ErrorFromErrno(failure);
        return failure == EIO ? IoResult::Closed : IoResult::Failed;
    }
    return IoResult::Ok;
}

// Built from the device number that Open stored, so two paths to one device give the same key,
// such as dev-4-64 for major 4 and minor 64. Close leaves the number in place.
std::string DeviceNodeTransport::LockKey() const {
    return "dev-" + std::to_string(major(device_)) + "-" + std::to_string(minor(device_));
}

} // namespace portmem
