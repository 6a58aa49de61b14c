/*
 * Waits on and writes to sockets through poll, always with a second descriptor that lets another
 * thread break the wait off. That wake descriptor is polled but not read here, so a signal stays
 * pending for later calls too. After an interrupting system signal the wait starts again with the
 * full timeout.
 */
#include "SocketIo.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace kyvemu {

SocketIo::Wait SocketIo::WaitReadable(int fd, int wakeFd, int timeoutMs, bool* urgent) {
    pollfd fds[2] = {{fd, static_cast<short>(urgent != nullptr ? POLLIN | POLLPRI : POLLIN), 0}, {wakeFd, POLLIN, 0}};
    while (true) {
        int n = ::poll(fds, 2, timeoutMs);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Wait::kError;
        }
        if (n == 0) {
            return Wait::kTimedOut;
        }
        // The wake-up is tested first, so it wins when data is waiting as well.
        if ((fds[1].revents & POLLIN) != 0) {
            return Wait::kWoken;
        }
        if (urgent != nullptr) {
            *urgent = (fds[0].revents & POLLPRI) != 0;
        }
        // poll also reports a hang-up or socket error unasked; both end here as ready, and the
        // caller's next read finds out which.
        return Wait::kReady;
    }
}

SocketIo::Wait SocketIo::Sleep(int wakeFd, int timeoutMs) {
    pollfd p{wakeFd, POLLIN, 0};
    while (true) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n > 0 ? Wait::kWoken : Wait::kTimedOut;
    }
}

bool SocketIo::SendAll(int fd, const std::string& bytes, int wakeFd, int timeoutMs) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_DONTWAIT turns a full send buffer into EAGAIN even on a blocking socket, so the
        // waiting is done in poll, where wakeFd can end it.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
            int ready = ::poll(fds, 2, timeoutMs);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0 || (fds[1].revents & POLLIN) != 0 || (fds[0].revents & (POLLERR | POLLHUP)) != 0) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

} // namespace kyvemu
