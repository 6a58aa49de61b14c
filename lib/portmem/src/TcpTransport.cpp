/*
 * Carries a link's bytes over non-blocking TCP sockets. Open resolves the host, tries its
 * addresses in turn through ConnectTo and keeps the first socket that connects in fd_, on which
 * Write, RequestStatus and ReadSome then work. Where a connect, send or receive has to wait, it
 * does so in WaitForFd under the caller's WaitContext. peers_, connected_ and peerText_ outlive
 * Close, so a reopened link needs no new name lookup and a status channel can go to the same
 * address.
 */
#include "TcpTransport.h"

#include "FdWait.h"

#include "platform/WinError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace portmem {

namespace {

// NI_NUMERICHOST formats the address itself, with no reverse name lookup.
std::string NumericHost(const sockaddr_storage& address, socklen_t length) {
    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
        return "?";
    }
    return host;
}

} // namespace

TcpTransport::TcpTransport(const PortAddress& address) : address_(address) {}

TcpTransport::~TcpTransport() {
    Close();
}

// Open, Finish and the destructor all come through here, so it must bear being called twice: with
// fd_ back at -1, a second call cannot close a descriptor number the system has since given to
// something else.
void TcpTransport::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

namespace {
// Longest wait for the first bytes once the sending side is shut.
constexpr long long kQuietGraceMs = 50;
}

// Ends the connection gently: shuts the sending side, reads and drops what the printer still
// sends, then closes. Closing a TCP socket with unread input can reset the connection and cost the
// printer data it has not read yet. With boundMs 2000 a silent printer costs about 50 ms, an
// answering one up to 2000 ms; with 0 nothing is drained.
void TcpTransport::Finish(uint32_t boundMs) {
    if (fd_ < 0) {
        return;
    }
    if (::shutdown(fd_, SHUT_WR) == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        uint8_t sink[4096];
        bool answered = false;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            // A printer that has nothing more to say is not waited for beyond a short grace; one still
            // answering is drained until it closes its side or the bound passes.
            const int wait =
                static_cast<int>(std::min<long long>(left.count(), answered ? left.count() : kQuietGraceMs));
            pollfd pfd{fd_, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, wait);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                break;
            }
            // The socket is non-blocking, so this cannot hang even if the readiness reported by
            // poll is gone again.
            const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break; // the printer closed its side too, or the link failed
            }
            answered = true;
        }
    }
    Close();
}

// Fills peers_ once and keeps it for the life of the object. A status channel arrives with peers_
// already set, so the lookup is skipped for it.
bool TcpTransport::Resolve(uint32_t* error) {
    if (!peers_.empty()) {
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is the port as digits, so no service name table is searched.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(address_.port);
    const int result = getaddrinfo(address_.host.c_str(), service.c_str(), &hints, &list);
    if (result != 0) {
        *error = result == EAI_MEMORY ? platform::kErrorNotEnoughMemory : platform::kErrorBadNetName;
        return false;
    }
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        // The size test guards the memcpy into the fixed sockaddr_storage of a Peer.
        if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
            entry->ai_addrlen <= sizeof(sockaddr_storage)) {
            Peer peer;
            std::memcpy(&peer.address, entry->ai_addr, entry->ai_addrlen);
            peer.length = entry->ai_addrlen;
            peers_.push_back(peer);
        }
    }
    freeaddrinfo(list);
    if (peers_.empty()) {
        *error = platform::kErrorBadNetName;
        return false;
    }
    return true;
}

// Tries one address. fd_ is set only on success; on the other paths the new socket is closed here,
// so a failed try leaves nothing behind for the next address.
IoResult TcpTransport::ConnectTo(const Peer& peer, const WaitContext& wait, uint32_t* error) {
    const int fd = ::socket(peer.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return IoResult::Failed;
    }
    const int one = 1;
    // Commands and replies are a few bytes each: send them at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer.address), peer.length);
    // A non-blocking connect normally reports EINPROGRESS and goes on in the background. The wait
    // below is the smaller of the call's remaining time and 5000 ms: 1500 ms left gives 1500,
    // 60000 or no limit gives 5000.
    if (result != 0 && errno == EINPROGRESS) {
        // The connect has its own bound, so a printer that never answers cannot hold a long call.
        const WaitContext connectWait(static_cast<uint32_t>(wait.RemainingMs(kConnectTimeoutMs)), wait.Handles());
        short revents = 0;
        const IoResult waited = WaitForFd(fd, POLLOUT, connectWait, -1, &revents, error);
        if (waited != IoResult::Ok) {
            ::close(fd);
            return waited;
        }
        // The socket becomes writable on failure as well as on success; SO_ERROR tells which. The
        // code goes into errno so that the test below handles late and immediate failures alike.
        int socketError = 0;
        socklen_t length = sizeof socketError;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
        if (socketError != 0) {
            errno = socketError;
            result = -1;
        } else {
            result = 0;
        }
    }
    if (result != 0) {
        *error = ErrorFromErrno(errno);
        ::close(fd);
        return IoResult::Failed;
    }
    fd_ = fd;
    return IoResult::Ok;
}

// Drops any earlier connection first. When every address fails, the result and *error are those of
// the last one tried.
IoResult TcpTransport::Open(const WaitContext& wait, uint32_t* error) {
    Close();
    if (!Resolve(error)) {
        return IoResult::Failed;
    }
    IoResult last = IoResult::Failed;
    for (const Peer& peer : peers_) {
        last = ConnectTo(peer, wait, error);
        if (last == IoResult::Ok) {
            connected_ = peer;
            peerText_ = NumericHost(peer.address, peer.length);
            return last;
        }
        // A stop or the call's own deadline ends the whole attempt, while one address using up its
        // connect bound does not. With 12000 ms and three silent addresses the waits are 5000,
        // 5000 and about 2000 ms.
        if (last == IoResult::Stopped || wait.Expired()) {
            return last;
        }
    }
    return last;
}

// Peeks at one byte without taking it, so a waiting reply stays for ReadSome. Data or "nothing
// yet" means usable; 0 means the printer has closed its side.
bool TcpTransport::IsUsable() {
    if (fd_ < 0) {
        return false;
    }
    uint8_t byte = 0;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

// Empties the receive buffer without waiting. True means that it is empty and the connection still
// stands; false means not open, closed or failed.
bool TcpTransport::DiscardInput() {
    if (fd_ < 0) {
        return false;
    }
    uint8_t scratch[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return false; // the printer closed the connection
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Repeats until all bytes are handed to the system: of 100 bytes the first send may take 60 and
// the next the other 40. After a failure or time-out some bytes may already be gone, and the count
// is not reported, so the data cannot simply be continued.
IoResult TcpTransport::Send(const uint8_t* data, size_t count, int flags, const WaitContext& wait, uint32_t* error) {
    size_t sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL turns a send on a broken connection into EPIPE; without it SIGPIPE would by
        // default end the process.
        const ssize_t n = ::send(fd_, data + sent, count - sent, flags | MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const IoResult waited = WaitForFd(fd_, POLLOUT, wait, -1, nullptr, error);
            if (waited != IoResult::Ok) {
                return waited;
            }
            continue;
        }
        *error = ErrorFromErrno(errno);
        return errno == EPIPE || errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
    return IoResult::Ok;
}

IoResult TcpTransport::Write(const uint8_t* data, size_t count, const WaitContext& wait, uint32_t* error) {
    return Send(data, count, 0, wait, error);
}

// Gives whatever has arrived, at least one byte on Ok, and not necessarily a whole reply. size
// must not be 0, as recv would then return 0 and look like a closed connection.
IoResult TcpTransport::ReadSome(uint8_t* buffer, size_t size, size_t* received, const WaitContext& wait,
                                uint32_t* error) {
    *received = 0;
    // A reply is rarely there yet when its read starts: wait first, then read.
    const IoResult first = WaitForFd(fd_, POLLIN, wait, -1, nullptr, error);
    if (first != IoResult::Ok) {
        return first;
    }
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
        if (n > 0) {
            *received = static_cast<size_t>(n);
            return IoResult::Ok;
        }
        if (n == 0) {
            *error = platform::kErrorNetnameDeleted;
            return IoResult::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = ErrorFromErrno(errno);
            return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
        }
        // Readiness can vanish before the recv, so the wait is repeated under the same deadline.
        const IoResult waited = WaitForFd(fd_, POLLIN, wait, -1, nullptr, error);
        if (waited != IoResult::Ok) {
            return waited;
        }
    }
}

std::unique_ptr<ITransport> TcpTransport::OpenStatusChannel(const WaitContext& wait, uint32_t* error) {
    // The same printer at the address that answered the link, so both reach the same device.
    auto channel = std::make_unique<TcpTransport>(address_);
    // connected_ keeps its value after Close, so a link that was open once still pins the address.
    // One that never connected passes on what it has resolved; if that is nothing, the channel
    // resolves the host itself.
    if (fd_ >= 0 || connected_.length != 0) {
        channel->peers_.assign(1, connected_);
    } else {
        channel->peers_ = peers_;
    }
    if (channel->Open(wait, error) != IoResult::Ok) {
        return nullptr;
    }
    return channel;
}

// Goes out on this object's own connection and only sends; the answer has to be read separately.
IoResult TcpTransport::RequestStatus(const WaitContext& wait, uint32_t* error) {
    // One urgent byte: it travels beside the byte stream, so a printer never takes it for data.
    static const uint8_t kRequest = 0x05;
    return Send(&kRequest, 1, MSG_OOB, wait, error);
}

std::string TcpTransport::LockKey() const {
    return "tcp-" + (peerText_.empty() ? address_.host : peerText_) + "-" + std::to_string(address_.port);
}

} // namespace portmem
