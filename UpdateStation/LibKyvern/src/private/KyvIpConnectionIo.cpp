/*
 * Carries a printer's commands and answers over IPv4 TCP. The constructor works out host, address
 * and port once, and no connection is made until internalWrite or internalRead finds no socket and
 * calls connectSocket. The held socket_ is the state the two share: a write leaves it open for the
 * read that follows, and a read that got as far as having a socket always closes it. A failed send
 * closes it too, so the next transfer starts on a new connection. The opened_ flag is kept for the
 * caller, and neither transfer looks at it.
 */
#include "private/KyvIpConnectionIo.h"

#include "Clock.h"
#include "Logging.h"
#include "../../../KyvCore/src/Text.h"

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kyvio {

namespace {

int effectiveTimeout(int timeout) {
    return timeout == 0 ? KyvConnectionIo::kDefaultTimeoutMs : timeout;
}

// Splits milliseconds into the two timeval fields: 1500 becomes 1 s and 500000 us. A zero timeval
// would mean no limit at all to the socket, which is why callers pass the time-out through
// effectiveTimeout first.
void setTimeout(int fd, int option, int timeoutMs) {
    timeval tv{};
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

void setBlocking(int fd, bool blocking) {
    // The current flags are read first so that only O_NONBLOCK changes; if they can't be read, the
    // mode stays as it is.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
    }
}

// The first IPv4 address of a host name as dotted text; the name itself when it does not resolve.
std::string resolve(const std::string& host) {
    addrinfo hints{};
    // Restricted to IPv4 because connectSocket fills a sockaddr_in.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return host;
    }
    // Starts as the host name so that a list without a usable entry gives the same fallback as a
    // failed lookup.
    std::string ip = host;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (entry->ai_family == AF_INET && ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
            ip = text;
            break;
        }
    }
    ::freeaddrinfo(found);
    return ip;
}

} // namespace

// The name lookup happens here, so construction can block on it, and the address found is kept for
// the object's life.
KyvIpConnectionIo::KyvIpConnectionIo(const std::string& uri) : KyvConnectionIo(uri) {
    uint16_t port = 0;
    try {
        Poco::URI parsed(uri);
        host_ = parsed.getHost();
        // Gives 0 when the URI names no port, which selects kDefaultPort below.
        port = parsed.getSpecifiedPort();
    } catch (const Poco::Exception&) {
        // A URI that can't be parsed does not fail construction: host_ and ip_ end up empty, and
        // connectSocket later rejects the address.
        host_.clear();
    }
    ip_ = resolve(host_);
    port_ = port == 0 ? kDefaultPort : port;
    KYVLOG(kLogDebug) << "KyvIpConnectionIo"
                      << ": _uri=" << uri << ": "
                      << "new KyvIpConnectionIo()";
}

KyvIpConnectionIo::~KyvIpConnectionIo() {
    closeSocket();
}

std::u16string KyvIpConnectionIo::name() const {
    return kyvcore::toWide(uri());
}

bool KyvIpConnectionIo::open() {
    opened_ = true;
    return true;
}

void KyvIpConnectionIo::close() {
    closeSocket();
    opened_ = false;
}

// Resetting socket_ to -1 makes a repeated call harmless, as when the destructor runs after
// close(), and tells the next transfer to connect.
void KyvIpConnectionIo::closeSocket() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

// A socket that is already held gives false, so callers test socket_ < 0 before calling, as both
// transfers do.
bool KyvIpConnectionIo::connectSocket() {
    if (socket_ >= 0) {
        return false;
    }
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        // Accepts only a dotted address, so a host name that resolve() returned unchanged ends
        // here. A malformed address sets no errno, hence the fixed EINVAL in the log.
        if (::inet_pton(AF_INET, ip_.c_str(), &address.sin_addr) != 1) {
            KYVLOG(kLogTrace) << "_open"
                              << ": _uri=" << uri() << ": "
                              << "connect() returned -1 WSAGetLastError()=" << int32_t(EINVAL);
            closeSocket();
        } else {
            // Non-blocking only for the connect, so that the wait for it can be limited to
            // kConnectTimeoutMs.
            setBlocking(socket_, false);
            if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                const int error = errno;
                KYVLOG(kLogTrace) << "_open"
                                  << ": _uri=" << uri() << ": "
                                  << "connect() returned -1 WSAGetLastError()=" << int32_t(error);
                bool connected = false;
                // EINPROGRESS means the connect is still under way; other errors are final and
                // leave connected false.
                if (error == EINPROGRESS) {
                    pollfd writable{socket_, POLLOUT, 0};
                    if (::poll(&writable, 1, kConnectTimeoutMs) == 1) {
                        int soError = 0;
                        socklen_t length = sizeof soError;
                        // Being writable does not prove success, since a refused connect also
                        // wakes the poll. SO_ERROR holds the real outcome, and 0 means connected.
                        connected = ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &soError, &length) == 0 && soError == 0;
                        if (!connected) {
                            KYVLOG(kLogTrace) << "_open"
                                              << ": _uri=" << uri() << ": "
                                              << "connect() error " << int32_t(soError);
                        }
                    }
                }
                if (!connected) {
                    closeSocket();
                }
            }
            if (socket_ >= 0) {
                // Back to blocking, because the send loop relies on SO_SNDTIMEO, which has no
                // effect on a non-blocking socket.
                setBlocking(socket_, true);
            }
        }
    }
    KYVLOG(kLogTrace) << "_open"
                      << ": _uri=" << uri() << ": "
                      << "connect() " << (socket_ >= 0 ? "SUCCEED" : "FAILED");
    return socket_ >= 0;
}

// Returns the full size or kResultFailed, never a partial count. The socket stays open on success
// for the answer.
int KyvIpConnectionIo::internalWrite(const uint8_t* data, int size, int timeout) {
    if (socket_ < 0 && !connectSocket()) {
        return kResultFailed;
    }
    // This limits each send call, not the loop as a whole.
    setTimeout(socket_, SO_SNDTIMEO, effectiveTimeout(timeout));
    // A send is completed or fails: the socket may take fewer bytes than asked at a time.
    int sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a connection closed by the printer into an error return; without it
        // SIGPIPE would end the process by default.
        const ssize_t n = ::send(socket_, data + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Copied at once, since the logging calls may change errno.
            const int error = errno;
            KYVLOG(kLogError) << "internalWrite"
                              << ": _uri=" << uri() << ": "
                              << "send() error errno=" << int32_t(error) << ":" << std::strerror(error);
            closeSocket();
            return kResultFailed;
        }
        // With 3000 bytes to send and 2000 taken, the next round sends 1000 from data + 2000.
        sent += static_cast<int>(n);
    }
    return sent;
}

int KyvIpConnectionIo::internalRead(uint8_t* buffer, int maxSize, int timeout) {
    if (buffer == nullptr || maxSize <= 0) {
        return kResultFailed;
    }
    // A read without a write before it makes its own connection.
    if (socket_ < 0 && !connectSocket()) {
        return kResultFailed;
    }
    ::shutdown(socket_, SHUT_WR);
    const int limit = effectiveTimeout(timeout);
    setTimeout(socket_, SO_RCVTIMEO, limit);
    // The answer may come in several segments: take bytes until the printer closes, the time-out passes or
    // the buffer is full, so the status frame after the text is kept.
    const uint64_t deadline = nowMs() + static_cast<uint64_t>(limit);
    int got = 0;
    while (got < maxSize) {
        const uint64_t now = nowMs();
        // Tested before the subtraction below, which is unsigned and would wrap to a huge wait
        // once the deadline has passed.
        if (now >= deadline) {
            break;
        }
        pollfd readable{socket_, POLLIN, 0};
        // Each wait gets only the time left: with a limit of 3000 ms and a segment after 1000, the
        // next poll waits at most 2000.
        const int ready = ::poll(&readable, 1, static_cast<int>(deadline - now));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        const ssize_t n = ::recv(socket_, buffer + got, static_cast<size_t>(maxSize - got), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            // Bytes already received are worth more than the error: they are returned as the
            // answer.
            if (got > 0) {
                break;
            }
            KYVLOG(kLogError) << "internalRead"
                              << ": _uri=" << uri() << ": "
                              << "recv() error errno=" << int32_t(error) << ":" << std::strerror(error);
            closeSocket();
            return kResultFailed;
        }
        if (n == 0) {
            if (got == 0) {
                // The printer closed the link without a byte: no answer is coming, on this connection or on
                // a new one (which would only bring a status).
                KYVLOG(kLogError) << "internalRead"
                                  << ": _uri=" << uri() << ": "
                                  << "connection closed by the printer without an answer";
                closeSocket();
                return kResultFailed;
            }
            break;
        }
        got += static_cast<int>(n);
    }
    // Nothing arrived in time. No system call reported an error here, so EAGAIN is logged as the
    // time-out's code.
    if (got == 0 && nowMs() >= deadline) {
        KYVLOG(kLogError) << "internalRead"
                          << ": _uri=" << uri() << ": "
                          << "recv() error errno=" << int32_t(EAGAIN) << ":" << std::strerror(EAGAIN);
        closeSocket();
        return kResultFailed;
    }
    if (got > 0) {
        setStatusFromReply(buffer, got);
    }
    // The sending side was shut down above, so this socket could not carry another command; the
    // next transfer must connect anew.
    closeSocket();
    return got;
}

} // namespace kyvio
