/*
 * Carries one request and its answer over a single TCP connection with blocking calls. The address
 * is parsed before anything is connected; then the whole request goes out, the sending side is
 * shut, and the answer is gathered until the peer closes or the buffer is full. Each Exchange
 * opens a socket of its own, so the object keeps only the address text between calls. *answer is
 * cleared first and filled only at the very end, so it stays empty after a failure.
 */
#include "TcpRequestTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnrequest {

namespace {

// TCP keep-alive of the request connection.
constexpr int kKeepAliveIdleSeconds = 90;
constexpr int kKeepAliveIntervalSeconds = 1;

class SocketCloser {
public:
    // Takes over the descriptor, so each later return of Exchange closes it. Copying is deleted
    // because two owners would close the same number twice.
    explicit SocketCloser(int fd) : fd_(fd) {}
    ~SocketCloser() { ::close(fd_); }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

private:
    int fd_;
};

// "a.b.c.d:port" with exactly one colon and a decimal port of 1..65535.
bool SplitAddress(const std::string& text, sockaddr_in* address) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
        return false;
    }
    const std::string host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    // Five digits at most keep the sum below at 99999 or less, so it cannot overflow; 70000 gets
    // through here and is refused by the range check.
    if (port.empty() || port.size() > 5) {
        return false;
    }
    unsigned long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    *address = sockaddr_in{};
    address->sin_family = AF_INET;
    address->sin_port = htons(static_cast<uint16_t>(value));
    // inet_pton takes dotted numbers only and looks up no names, so "localhost:9000" and an empty
    // host are refused.
    return ::inet_pton(AF_INET, host.c_str(), &address->sin_addr) == 1;
}

// The wait for the answer has no time-out, so these probes are what lets recv fail when the peer
// has vanished without closing.
bool SetKeepAlive(int fd) {
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof kKeepAliveIdleSeconds) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof kKeepAliveIntervalSeconds) ==
               0;
}

TransportStatus Fail(const char* message) {
    std::fputs(message, stderr);
    return TransportStatus::kFailed;
}

} // namespace

TcpRequestTransport::TcpRequestTransport(std::string address) : address_(std::move(address)) {}

TransportStatus TcpRequestTransport::Exchange(const std::string& request, uint32_t answerSize, std::string* answer) {
    answer->clear();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Fail("Error socket creation\n");
    }
    SocketCloser closer(fd);
    if (!SetKeepAlive(fd)) {
        return Fail("Error setting KEEPALIVE\n");
    }
    sockaddr_in address{};
    if (!SplitAddress(address_, &address)) {
        std::fprintf(stderr, "Error socket connection: %s is no IPv4 address and port (as 127.0.0.1:9000)\n",
                     address_.c_str());
        return TransportStatus::kFailed;
    }
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        std::fprintf(stderr, "Error socket connection: %s (%s%s)\n", address_.c_str(), std::strerror(error),
                     error == ECONNREFUSED ? ": is the framework service running and listening on that port?" : "");
        return TransportStatus::kFailed;
    }
    size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the data, so sent marks where the next call goes on.
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // signal that would end the process.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Fail("Error sending buffer\n");
        }
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);

    // The size comes from the command line and can be close to 4 GiB; with nothrow a refused
    // allocation becomes a message and kFailed.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[answerSize]);
    if (!buffer) {
        return Fail("Error memory allocation\n");
    }
    // The answer may arrive in several pieces; the service closes the connection once it has answered a
    // request whose sender shut its side.
    size_t received = 0;
    // Asking only for the room left keeps recv inside the buffer. With 4096 bytes and an answer of
    // 10000, the loop ends at 4096 and the rest is not read.
    while (received < answerSize) {
        const ssize_t n = ::recv(fd, buffer.get() + received, answerSize - received, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Fail("Error socket answer\n");
        }
        if (n == 0) {
            break;
        }
        received += static_cast<size_t>(n);
    }
    if (received == 0) {
        std::fprintf(stderr, "Error socket answer: %s closed the connection without an answer\n", address_.c_str());
        return TransportStatus::kFailed;
    }
    answer->assign(buffer.get(), received);
    return TransportStatus::kOk;
}

} // namespace tarnrequest
