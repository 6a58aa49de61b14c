#pragma once
// A printer that takes connections and never answers: a socket listening on a loopback port of its own that
// nobody accepts on (the system completes the connections and keeps them waiting). It tells whether anyone
// connected.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace kyvtest {

class SilentPrinter {
public:
    SilentPrinter() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentPrinter() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SilentPrinter(const SilentPrinter&) = delete;
    SilentPrinter& operator=(const SilentPrinter&) = delete;

    bool Listening() const { return port_ != 0; }
    // Host and port, as a TCP/IP port's address names them.
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // A connection waits to be accepted: someone connected.
    bool Connected() const {
        pollfd pending{fd_, POLLIN, 0};
        return ::poll(&pending, 1, 0) == 1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

} // namespace kyvtest
