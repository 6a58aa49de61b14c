/*
 * Makes socket-pair links into the printer and reads its answers from them. OpenLink hands one end
 * to the printer and the other to the caller, who must close it. ReadStatus uses such a link once,
 * and ReadToEnd bounds the wait by a deadline and a stop descriptor.
 */
#include "NodeLinks.h"

#include "PrinterServer.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kyvemu {
namespace nodelinks {

bool ReadToEnd(int fd, int stopFd, Clock::time_point deadline, std::string* bytes) {
    char chunk[64 * 1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // The time left is worked out anew each round, so interruptions do not extend it. Zero
        // replaces a negative value, with which poll would wait forever.
        const int ready = ::poll(fds, 2, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (fds[1].revents & POLLIN) != 0) {
            return false;
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        bytes->append(chunk, static_cast<size_t>(n));
    }
}

size_t WholeAnswerLength(const std::string& answer) {
    const size_t zero = answer.find('\0');
    if (zero == std::string::npos || answer.size() < zero + 3) {
        return 0;
    }
    // The casts keep bytes from 0x80 up from turning negative. "OK", zero, 0x01, 0x02 announces
    // 258 bytes, so the whole answer is 263.
    const size_t length =
        (static_cast<unsigned char>(answer[zero + 1]) << 8) | static_cast<unsigned char>(answer[zero + 2]);
    return answer.size() >= zero + 3 + length ? zero + 3 + length : 0;
}

int OpenLink(PrinterServer& printer) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return -1;
    }
    if (printer.AdoptLink(pair[1]) == 0) {
        ::close(pair[0]);
        return -1;
    }
    return pair[0];
}

std::string ReadStatus(PrinterServer& printer, int stopFd, int timeoutMs) {
    std::string status;
    const int fd = OpenLink(printer);
    if (fd < 0) {
        return status;
    }
    ::shutdown(fd, SHUT_WR);
    // The result is ignored: at a time-out or stop, the caller gets what has arrived.
    ReadToEnd(fd, stopFd, Clock::now() + std::chrono::milliseconds(timeoutMs), &status);
    ::close(fd);
    return status;
}

} // namespace nodelinks
} // namespace kyvemu
