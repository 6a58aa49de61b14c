/*
 * Turns the path of a USB interface into an open node and moves bytes through it, with a time
 * limit on each transfer. OpenDevice looks the path up in the interface table, opens the recorded
 * node as a Unix socket or directly as a file, and hands out the handle once that has worked. Read
 * and Write each fix a deadline at the start and wait with poll before they touch the data. On a
 * socket, half-closing marks the end of what is sent, and halfClosed_ tells Read that Write has
 * already done so.
 */
#include "platform/DeviceIo.h"

#include "platform/Devices.h"
#include "platform/WinError.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace deviceio {

namespace {

using Clock = std::chrono::steady_clock;

// Cut off at zero because poll takes a negative timeout as waiting without limit. Fractions are
// dropped: 0.9 ms left gives 0, and poll then checks once without sleeping.
int Remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for events; kWaitTimeout when the time runs out.
uint32_t WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, Remaining(deadline));
        // An error or a hang-up also makes poll return a positive count, so success here means
        // that the next read or write will tell what happened.
        if (ready > 0) {
            return kErrorSuccess;
        }
        if (ready == 0) {
            return kWaitTimeout;
        }
        if (errno != EINTR) {
            return kErrorGenFailure;
        }
    }
}

uint32_t ErrorOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ECONNREFUSED:
        return kErrorFileNotFound;
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    default:
        return kErrorGenFailure;
    }
}

} // namespace

// A negative fd_ means nothing was opened. OpenDevice relies on this to close the socket when
// connect fails, since it then just drops the handle.
DeviceHandle::~DeviceHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Data that came before the time ran out counts as success: with size 100, 40 bytes and then
// silence give kErrorSuccess and a count of 40, while silence from the start gives kWaitTimeout.
uint32_t DeviceHandle::Read(uint8_t* buffer, uint32_t size, int timeoutMs, uint32_t* transferred) {
    *transferred = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (socket_ && !halfClosed_) {
        ::shutdown(fd_, SHUT_WR); // an empty transfer: the node answers it
        halfClosed_ = true;
    }
    while (*transferred < size) {
        const uint32_t wait = WaitFor(fd_, POLLIN, deadline);
        if (wait != kErrorSuccess) {
            return *transferred > 0 ? kErrorSuccess : wait;
        }
        const ssize_t n = ::read(fd_, buffer + *transferred, size - *transferred);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n < 0) {
            return *transferred > 0 ? kErrorSuccess : ErrorOfErrno(errno);
        }
        *transferred += static_cast<uint32_t>(n);
        if (n == 0 || !socket_) {
            break; // a character node returns what it has; a socket node's answer ends at its close
        }
    }
    return kErrorSuccess;
}

// On a socket, success also means that the node's close was awaited within the same deadline. A
// timeout in that last wait is returned although *transferred already equals size.
uint32_t DeviceHandle::Write(const uint8_t* data, uint32_t size, int timeoutMs, uint32_t* transferred) {
    *transferred = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (*transferred < size) {
        const uint32_t wait = WaitFor(fd_, POLLOUT, deadline);
        if (wait != kErrorSuccess) {
            return wait;
        }
        // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error; without it SIGPIPE would by
        // default end the process.
        const ssize_t n = socket_ ? ::send(fd_, data + *transferred, size - *transferred, MSG_NOSIGNAL)
                                  : ::write(fd_, data + *transferred, size - *transferred);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return kErrorWriteFault;
        }
        *transferred += static_cast<uint32_t>(n);
    }
    if (socket_) {
        // The transfer ends when the node has taken the bytes: it closes its side after the half-close.
        ::shutdown(fd_, SHUT_WR);
        halfClosed_ = true;
        char rest[256];
        for (;;) {
            const uint32_t wait = WaitFor(fd_, POLLIN, deadline);
            if (wait != kErrorSuccess) {
                return wait;
            }
            const ssize_t n = ::read(fd_, rest, sizeof rest);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
    }
    return kErrorSuccess;
}

uint32_t DeviceHandle::Control(uint32_t code, uint8_t* out, uint32_t outSize, int timeoutMs, uint32_t* transferred) {
    (void)timeoutMs;
    *transferred = 0;
    if (code != kIoctlUsbprintGetLptStatus) {
        return kErrorInvalidFunction;
    }
    if (out == nullptr || outSize < 1) {
        return kErrorInsufficientBuffer;
    }
    // A socket node reports the status stored with its interface; for other nodes the ioctl
    // overwrites that value. A stored -1 makes the request fail.
    int status = lptStatus_;
    if (!socket_ && ::ioctl(fd_, LPGETSTATUS, &status) != 0) {
        return kErrorGenFailure;
    }
    if (status < 0) {
        return kErrorGenFailure;
    }
    out[0] = static_cast<uint8_t>(status);
    *transferred = 1;
    return kErrorSuccess;
}

uint32_t OpenDevice(const std::string& path, uint32_t access, std::unique_ptr<DeviceHandle>* handle) {
    handle->reset();
    devices::UsbInterfaceRecord usb;
    if (path.compare(0, 4, "\\\\?\\") != 0) {
        return kErrorFileNotFound;
    }
    const uint32_t found = devices::FindUsbInterface(path, &usb);
    if (found != kErrorSuccess) {
        return found;
    }
    if (usb.deviceNode.empty()) {
        return kErrorFileNotFound;
    }
    struct stat info {};
    if (::stat(usb.deviceNode.c_str(), &info) != 0) {
        return ErrorOfErrno(errno);
    }
    std::unique_ptr<DeviceHandle> opened(new DeviceHandle);
    opened->lptStatus_ = usb.lptStatus;
    if (S_ISSOCK(info.st_mode)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path must leave room for its closing zero byte, which the zeroed address supplies:
        // of the 108 bytes Linux gives sun_path, 107 can be used.
        if (usb.deviceNode.size() >= sizeof address.sun_path) {
            return kErrorFileNotFound;
        }
        std::memcpy(address.sun_path, usb.deviceNode.c_str(), usb.deviceNode.size());
        opened->fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (opened->fd_ < 0 || ::connect(opened->fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return ErrorOfErrno(errno);
        }
        opened->socket_ = true;
    } else {
        const bool reads = (access & kGenericRead) != 0;
        const bool writes = (access & kGenericWrite) != 0;
        // With neither access bit set the node is opened for reading. O_NONBLOCK lets a transfer
        // that cannot go on return EAGAIN, so that the deadline is kept by poll.
        const int mode = reads && writes ? O_RDWR : (writes ? O_WRONLY : O_RDONLY);
        opened->fd_ = ::open(usb.deviceNode.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (opened->fd_ < 0) {
            return ErrorOfErrno(errno);
        }
    }
    *handle = std::move(opened);
    return kErrorSuccess;
}

} // namespace deviceio
} // namespace platform
