/*
 * Listens for multicast discovery datagrams, journals each one, and answers a discovery request by
 * connecting back over TCP to the port it names and sending the printer's description. One
 * receiver thread reads the datagrams and starts a separate thread for each call-back, so a late
 * or silent answer does not hold up the next request. Initialize must succeed before Start. Stop
 * signals the shared stop event, which wakes the receiver and the waiting call-backs, and then
 * joins them all.
 */
#include "DiscoveryResponder.h"

#include "Journal.h"
#include "PrinterState.h"
#include "SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kyvemu {

namespace {

// A silent printer keeps its call-back open no longer than this.
constexpr int kSilentHoldMs = 30000;
// Pause between the two pieces of a split description.
constexpr int kSplitPauseMs = 200;
// Bytes of the first piece of a split description.
constexpr size_t kSplitFirstPiece = 10;
constexpr int kConnectTimeoutMs = 5000;

// Address and port are both in network byte order, as the socket structures hold them; only the
// port needs converting for the text.
std::string AddressText(uint32_t address, uint16_t port) {
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {0};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(port));
}

} // namespace

DiscoveryResponder::DiscoveryResponder(PrinterState& state, Journal& journal) : state_(state), journal_(journal) {}

// The socket is closed only after Stop has joined the receiver, which would otherwise still be
// waiting on it.
DiscoveryResponder::~DiscoveryResponder() {
    Stop();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool DiscoveryResponder::Initialize(const std::string& interfaceAddress, std::string* error) {
    in_addr local{};
    if (::inet_pton(AF_INET, interfaceAddress.c_str(), &local) != 1) {
        *error = "bad discovery interface \"" + interfaceAddress + "\" (an IPv4 address of this host)";
        return false;
    }
    // Kept in the member at once, so the destructor also closes it when a later step fails.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        *error = std::string("cannot make the discovery socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    const int off = 0;
    // Bound to the group itself, so that the host's own senders can bind the port on their interface address,
    // and only the memberships of this socket count: a printer hears the interface it joined on, no other.
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(kPort);
    ::inet_pton(AF_INET, kGroup, &bound.sin_addr);
    ip_mreq membership{};
    membership.imr_multiaddr = bound.sin_addr;
    membership.imr_interface = local;
    // SO_REUSEADDR has to be set before bind to let several sockets share the group and port. The
    // chain ends at the first call that fails, so errno in the message belongs to that call.
    if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0 ||
        ::setsockopt(fd_, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0 ||
        ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        *error = "cannot join " + std::string(kGroup) + ":" + std::to_string(kPort) + " on " + interfaceAddress + ": " +
                 std::strerror(errno);
        return false;
    }
    return true;
}

bool DiscoveryResponder::Start() {
    if (fd_ < 0 || !stop_.Valid()) {
        return false;
    }
    receiver_ = std::thread([this] { Receive(); });
    return true;
}

// The receiver is joined first because it is the one that adds call-backs; after that the list can
// no longer grow.
void DiscoveryResponder::Stop() {
    stop_.Signal();
    if (receiver_.joinable()) {
        receiver_.join();
    }
    std::vector<std::thread> callBacks;
    {
        std::lock_guard<std::mutex> lock(callBacksMutex_);
        // Taken out under the lock and joined outside it, so the mutex is not held while a
        // call-back finishes.
        callBacks.swap(callBacks_);
    }
    for (std::thread& t : callBacks) {
        t.join();
    }
}

void DiscoveryResponder::Receive() {
    for (;;) {
        // Waits without a time limit; the stop event, or any other result than readable, ends the
        // thread.
        const SocketIo::Wait wait = SocketIo::WaitReadable(fd_, stop_.Fd(), -1);
        if (wait != SocketIo::Wait::kReady) {
            return;
        }
        char buffer[2048];
        // Room for the control messages, in which the kernel delivers the TTL that IP_RECVTTL asks
        // for.
        char control[256];
        sockaddr_in source{};
        iovec io{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &source;
        message.msg_namelen = sizeof source;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &message, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return;
        }
        // Stays -1 in the journal note when no TTL came with the datagram.
        int ttl = -1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            }
        }
        HandleDatagram(std::string(buffer, static_cast<size_t>(n)), ttl, source.sin_addr.s_addr, source.sin_port);
    }
}

void DiscoveryResponder::HandleDatagram(const std::string& bytes, int ttl, uint32_t sourceAddress,
                                        uint16_t sourcePort) {
    JournalEntry entry;
    entry.bytes = bytes;
    entry.note = "ttl " + std::to_string(ttl) + "; from " + AddressText(sourceAddress, sourcePort);
    uint16_t callBackPort = 0;
    // The bytes 01 1F 90 ask for a call-back to port 0x1F90, which is 8080. The casts to uint8_t
    // below matter where char is signed: 0x90 would otherwise become negative and spoil the high
    // byte.
    if (bytes.size() == 3 && bytes[0] == '\x01') {
        // 0x01 and the host's call-back port, big-endian.
        callBackPort = static_cast<uint16_t>((static_cast<uint8_t>(bytes[1]) << 8) | static_cast<uint8_t>(bytes[2]));
        entry.kind = "discovery";
        entry.text = "port " + std::to_string(callBackPort);
    } else if (bytes.size() >= 2 && bytes[0] == '\0' && bytes.back() == '\0') {
        // 0x00, the host name to wake (empty: every printer), 0x00.
        entry.kind = "wake-up";
        entry.text = bytes.substr(1, bytes.size() - 2);
    } else {
        entry.kind = "garbage";
        entry.note += "; not a discovery datagram";
    }
    // Journalled before the call-back starts, so the request is on record by the time the host
    // sees a connection.
    journal_.Append(entry);
    if (entry.kind == "discovery") {
        // The list is shared with Stop, which runs on another thread. The thread object is kept
        // there so that Stop can join it.
        std::lock_guard<std::mutex> lock(callBacksMutex_);
        callBacks_.emplace_back([this, sourceAddress, callBackPort] { CallBack(sourceAddress, htons(callBackPort)); });
    }
}

void DiscoveryResponder::CallBack(uint32_t address, uint16_t port) {
    // A copy taken under the lock: the waits and sends below hold no lock, and a change of
    // identity meanwhile does not affect this answer.
    const DiscoveryIdentity identity = state_.WithLock([](PrinterModel& printer) { return printer.discovery; });
    if (identity.answer == "late" && SocketIo::Sleep(stop_.Fd(), identity.lateMs) == SocketIo::Wait::kWoken) {
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    // Already in network byte order; HandleDatagram converted it with htons.
    peer.sin_port = port;
    // On Linux the send timeout also limits connect, so an unreachable host holds this thread, and
    // a Stop that joins it, for about five seconds at most.
    timeval timeout{kConnectTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        const std::string description = identity.Description(identity.answer == "bad");
        if (identity.answer == "silent") {
            // Held open until the host lets go (or the emulator ends).
            char byte;
            // Readable also means that the host has closed its end; the byte or end of stream is
            // read and dropped.
            if (SocketIo::WaitReadable(fd, stop_.Fd(), kSilentHoldMs) == SocketIo::Wait::kReady) {
                (void)!::recv(fd, &byte, 1, 0);
            }
        } else if (identity.answer == "split") {
            // The cut falls inside a field: with the default identity the first ten bytes are the
            // version and product fields (three bytes each), the name's length byte and "Kyv". A
            // host must therefore keep reading until its field is complete.
            SocketIo::SendAll(fd, description.substr(0, kSplitFirstPiece), stop_.Fd(), kConnectTimeoutMs);
            SocketIo::Sleep(stop_.Fd(), kSplitPauseMs);
            SocketIo::SendAll(fd, description.substr(kSplitFirstPiece), stop_.Fd(), kConnectTimeoutMs);
        } else {
            SocketIo::SendAll(fd, description, stop_.Fd(), kConnectTimeoutMs);
        }
    }
    ::close(fd);
}

} // namespace kyvemu
