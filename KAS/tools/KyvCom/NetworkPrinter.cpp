/*
 * Exchanges bytes with a printer over one short-lived TCP connection per call: connect, optionally
 * send a framed command, wait, receive once. SendCommand and ReadAnswer turn the time-out into one
 * absolute deadline and hand it to Connect and Receive, so time spent connecting is taken from the
 * time left for the answer. The raw timeoutMs travels along only for the text of a time-out
 * message. A failing step sets error_ before it returns; success does not clear it, so it has
 * meaning only after a failure. Connect closes its own socket when it fails, and on success the
 * caller owns it.
 */
#include "NetworkPrinter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kyvcom {

namespace {

// Closes the socket on every way out once the connection is made. Copying is off because two
// owners would close the same descriptor number twice, the second time perhaps one opened since.
class SocketCloser {
public:
    explicit SocketCloser(int fd) : fd_(fd) {}
    ~SocketCloser() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

private:
    int fd_;
};

} // namespace

NetworkPrinter::NetworkPrinter(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

int NetworkPrinter::Connect(Deadline deadline, uint32_t timeoutMs) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    // The cast matters: isalpha is undefined for a negative char. A name that starts with a digit,
    // such as "9lab", is never looked up and fails in inet_pton, as does an empty host.
    if (!host_.empty() && std::isalpha(static_cast<unsigned char>(host_[0]))) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int rc = ::getaddrinfo(host_.c_str(), nullptr, &hints, &found);
        if (rc != 0 || found == nullptr) {
            error_ = "cannot resolve host " + host_ + " (" + ::gai_strerror(rc) + ")";
            return -1;
        }
        // The hints admit AF_INET alone, which makes this cast valid. Only the first address found
        // is used, and it must be copied before the list is freed.
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    } else if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1) {
        error_ = "not an IPv4 address: " + host_;
        return -1;
    }
    // Non-blocking while it connects, so that a host that never completes the handshake meets the deadline.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = std::string("cannot create a socket (") + std::strerror(errno) + ")";
        return -1;
    }
    const std::string target = host_ + ":" + std::to_string(port_);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // An interrupted connect goes on in the background just like one in progress, so both are
    // waited for instead of calling connect again.
    if (rc != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        if (!WaitReady(fd, POLLOUT, deadline, timeoutMs, "no connection")) {
            // Wraps the reason WaitReady left, for example "cannot connect to badge1:9100 (no
            // connection within 500 ms)".
            error_ = "cannot connect to " + target + " (" + error_ + ")";
            ::close(fd);
            return -1;
        }
        // Writable means only that the attempt has ended; SO_ERROR tells how. A refused connection
        // gives rc 0 and failure ECONNREFUSED, which becomes errno and rc -1 so that the branch
        // below reports it like an immediate failure.
        int failure = 0;
        socklen_t length = sizeof failure;
        rc = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length);
        errno = rc != 0 ? errno : failure;
        rc = rc != 0 || failure != 0 ? -1 : 0;
    }
    if (rc != 0) {
        error_ = "cannot connect to " + target + " (" + std::strerror(errno) + ")";
        ::close(fd);
        return -1;
    }
    // Blocking again for the rest: the waits below bound it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool NetworkPrinter::Send(int fd, const std::string& request) {
    size_t sent = 0;
    // The kernel may take less than was offered: if 4 of 6 bytes go out, the next round starts at
    // offset 4.
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error_ = std::string("send failed (") + std::strerror(errno) + ")";
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool NetworkPrinter::WaitReady(int fd, short events, Deadline deadline, uint32_t timeoutMs, const char* what) {
    for (;;) {
        // Worked out anew in each round, so that interrupted polls do not extend the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd ready{fd, events, 0};
        // A passed deadline gives 0, which still notices data already there; a negative value
        // would make poll wait without limit. The upper bound keeps the cast within int.
        const int rc = ::poll(&ready, 1, left > 0 ? static_cast<int>(std::min<int64_t>(left, INT32_MAX)) : 0);
        // poll also counts an error or a hang-up as ready, so true does not promise data; the
        // caller's next socket call finds out.
        if (rc > 0) {
            return true;
        }
        if (rc == 0) {
            error_ = std::string(what) + " within " + std::to_string(timeoutMs) + " ms";
            return false;
        }
        if (errno != EINTR) {
            error_ = std::string("wait failed (") + std::strerror(errno) + ")";
            return false;
        }
    }
}

bool NetworkPrinter::Receive(int fd, size_t maxReply, Deadline deadline, uint32_t timeoutMs, std::string* answer) {
    if (!WaitReady(fd, POLLIN, deadline, timeoutMs, "no answer")) {
        return false;
    }
    std::vector<char> buffer(maxReply);
    // One successful recv ends the exchange, so a reply that comes in pieces yields just what had
    // arrived by then.
    ssize_t n;
    do {
        n = ::recv(fd, buffer.data(), buffer.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = std::string("receive failed (") + std::strerror(errno) + ")";
        return false;
    }
    answer->assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

bool NetworkPrinter::SendCommand(const std::string& commandText, size_t maxReply, uint32_t timeoutMs,
                                 std::string* answer) {
    // Cleared first and assigned only by a successful receive, so every failure leaves it empty.
    answer->clear();
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = Connect(deadline, timeoutMs);
    if (fd < 0) {
        return false;
    }
    SocketCloser closer(fd);
    // Added one character at a time because "\0" as a C string would append nothing. "Rfv" becomes
    // 6 bytes: ESC, R, f, v, CR, zero.
    std::string request;
    request += '\x1b';
    request += commandText;
    request += '\r';
    request += '\0';
    if (!Send(fd, request)) {
        return false;
    }
    // The end of the request tells the printer that the command is complete.
    if (::shutdown(fd, SHUT_WR) != 0) {
        error_ = std::string("send failed (") + std::strerror(errno) + ")";
        return false;
    }
    return Receive(fd, maxReply, deadline, timeoutMs, answer);
}

bool NetworkPrinter::ReadAnswer(size_t maxReply, uint32_t timeoutMs, std::string* answer) {
    answer->clear();
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = Connect(deadline, timeoutMs);
    if (fd < 0) {
        return false;
    }
    SocketCloser closer(fd);
    return Receive(fd, maxReply, deadline, timeoutMs, answer);
}

} // namespace kyvcom
