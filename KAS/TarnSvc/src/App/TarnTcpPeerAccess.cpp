#include "TarnTcpPeerAccess.h"

#include "CallerOrigin.h"

#include "platform/Security.h"
#include "platform/UniqueFd.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Tarn {

namespace {

// How often the tables are read for a peer before it counts as not found.
constexpr int kPeerTablePasses = 4;
// The longest wait for the kernel's answer about one socket (it is queued before the question's send returns).
constexpr int kDiagAnswerWaitMs = 1000;

// An address with its port as the TCP tables print it: the address's bytes read as native 32-bit words in
// upper-case hexadecimal, a colon, the port in four hexadecimal digits.
std::string TableText(const unsigned char* bytes, size_t size, uint16_t port) {
    std::string text;
    char word[16];
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t value = 0;
        std::memcpy(&value, bytes + i, 4);
        std::snprintf(word, sizeof word, "%08X", value);
        text += word;
    }
    std::snprintf(word, sizeof word, ":%04X", port);
    return text + word;
}

// The forms under which an address may stand: table name and text. An IPv4-mapped IPv6 address is an IPv4
// socket's in "tcp", or an IPv6 socket's in "tcp6".
std::vector<std::pair<const char*, std::string>> TableForms(const sockaddr* address) {
    std::vector<std::pair<const char*, std::string>> forms;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        forms.emplace_back("tcp",
                           TableText(reinterpret_cast<const unsigned char*>(&v4->sin_addr), 4, ntohs(v4->sin_port)));
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        const unsigned char* bytes = v6->sin6_addr.s6_addr;
        const uint16_t port = ntohs(v6->sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            forms.emplace_back("tcp", TableText(bytes + 12, 4, port));
        }
        forms.emplace_back("tcp6", TableText(bytes, 16, port));
    }
    return forms;
}

socklen_t AddressSize(const sockaddr* address) {
    return address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// The whitespace-separated fields of a line, up to the first 10 (through the inode).
size_t SplitFields(const char* begin, const char* end, std::pair<const char*, size_t>* fields, size_t most) {
    size_t count = 0;
    const char* p = begin;
    while (count < most) {
        while (p < end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
        if (p == end) {
            break;
        }
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\t') {
            ++p;
        }
        fields[count++] = {start, static_cast<size_t>(p - start)};
    }
    return count;
}

bool Equals(const std::pair<const char*, size_t>& field, const std::string& text) {
    return field.second == text.size() && std::memcmp(field.first, text.data(), text.size()) == 0;
}

bool ParseUid(const std::pair<const char*, size_t>& field, uint32_t* uid) {
    if (field.second == 0 || field.second > 10) {
        return false;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < field.second; ++i) {
        const char c = field.first[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) {
        return false;
    }
    *uid = static_cast<uint32_t>(value);
    return true;
}

// Looks for the row of one table with a socket that a process holds, reading the table in pieces and stopping
// at the row; its owner goes to *uid.
bool SearchTable(const std::string& path, const std::string& own, const std::string& remote, uint32_t* uid) {
    platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        return false;
    }
    std::vector<char> buffer(65536);
    size_t held = 0;
    bool header = true;
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.data() + held, buffer.size() - held);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false; // the end (a last line without newline is never a row the kernel writes)
        }
        held += static_cast<size_t>(got);
        const char* line = buffer.data();
        const char* end = buffer.data() + held;
        for (;;) {
            const char* newline = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
            if (newline == nullptr) {
                break;
            }
            if (header) {
                header = false; // the column titles
            } else {
                std::pair<const char*, size_t> fields[10];
                // sl, local address, remote address, state, queues, timer, retransmits, uid, timeout, inode
                // A closed socket or one that no process holds any more shows inode 0 (and uid 0): an end of an
                // earlier connection of the same addresses that lingers is passed over.
                if (SplitFields(line, newline, fields, 10) == 10 && Equals(fields[1], own) &&
                    Equals(fields[2], remote) && !(fields[9].second == 1 && fields[9].first[0] == '0')) {
                    return ParseUid(fields[7], uid);
                }
            }
            line = newline + 1;
        }
        held = static_cast<size_t>(end - line);
        std::memmove(buffer.data(), line, held);
        if (held == buffer.size()) {
            return false; // no line is this long
        }
    }
}

// The address of a socket address as 16 bytes, an IPv4 one in its IPv4-mapped form; false for another family.
bool MappedAddress(const sockaddr* address, unsigned char bytes[16]) {
    std::memset(bytes, 0, 16);
    if (address->sa_family == AF_INET) {
        bytes[10] = 0xff;
        bytes[11] = 0xff;
        std::memcpy(bytes + 12, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
        return true;
    }
    if (address->sa_family == AF_INET6) {
        std::memcpy(bytes, reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr, 16);
        return true;
    }
    return false;
}

uint16_t PortOf(const sockaddr* address) {
    return address->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(address)->sin_port
                                         : reinterpret_cast<const sockaddr_in6*>(address)->sin6_port;
}

// An address of a socket identity as 16 bytes, in the mapped form when the socket is an IPv4 one.
void MappedDiagAddress(uint8_t family, const uint32_t words[4], unsigned char bytes[16]) {
    std::memset(bytes, 0, 16);
    if (family == AF_INET) {
        bytes[10] = 0xff;
        bytes[11] = 0xff;
        std::memcpy(bytes + 12, words, 4);
    } else {
        std::memcpy(bytes, words, 16);
    }
}

} // namespace

bool AskKernelForPeerUid(const sockaddr* peer, const sockaddr* local, uint32_t* uid) {
    unsigned char peerBytes[16];
    unsigned char localBytes[16];
    if (!MappedAddress(peer, peerBytes) || !MappedAddress(local, localBytes)) {
        return false;
    }
    platform::UniqueFd channel(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!channel.Valid()) {
        return false;
    }
    timeval wait{};
    wait.tv_sec = kDiagAnswerWaitMs / 1000;
    wait.tv_usec = (kDiagAnswerWaitMs % 1000) * 1000;
    ::setsockopt(channel.Get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } question{};
    question.header.nlmsg_len = sizeof(question);
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST; // one socket by its identity, not a dump
    question.header.nlmsg_seq = 1;
    inet_diag_req_v2& request = question.request;
    request.sdiag_family = peer->sa_family;
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    request.id.idiag_sport = PortOf(peer);
    request.id.idiag_dport = PortOf(local);
    if (peer->sa_family == AF_INET) {
        std::memcpy(request.id.idiag_src, peerBytes + 12, 4);
        std::memcpy(request.id.idiag_dst, localBytes + 12, 4);
    } else {
        std::memcpy(request.id.idiag_src, peerBytes, 16);
        std::memcpy(request.id.idiag_dst, localBytes, 16);
    }
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(channel.Get(), &question, sizeof(question), 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof(kernel)) != static_cast<ssize_t>(sizeof(question))) {
        return false;
    }
    alignas(nlmsghdr) char answer[8192];
    ssize_t got = -1;
    do {
        got = ::recv(channel.Get(), answer, sizeof(answer), 0);
    } while (got < 0 && errno == EINTR);
    if (got < static_cast<ssize_t>(sizeof(nlmsghdr))) {
        return false;
    }
    nlmsghdr header{};
    std::memcpy(&header, answer, sizeof(header));
    // An error (no such socket, or no TCP handler in this kernel) or anything that is not one socket's record.
    if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY || header.nlmsg_len > static_cast<size_t>(got) ||
        header.nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        return false;
    }
    inet_diag_msg found{};
    std::memcpy(&found, answer + NLMSG_HDRLEN, sizeof(found));
    unsigned char foundOwn[16];
    unsigned char foundRemote[16];
    MappedDiagAddress(found.idiag_family, found.id.idiag_src, foundOwn);
    MappedDiagAddress(found.idiag_family, found.id.idiag_dst, foundRemote);
    // The kernel falls back to a listening socket of the peer's address when no connection has these ends; and
    // a closed socket or one that no process holds any more has no inode (an end of an earlier connection of the
    // same addresses that lingers): neither is taken.
    if (found.idiag_state == TCP_LISTEN || found.idiag_inode == 0 || found.id.idiag_sport != PortOf(peer) ||
        found.id.idiag_dport != PortOf(local) || std::memcmp(foundOwn, peerBytes, 16) != 0 ||
        std::memcmp(foundRemote, localBytes, 16) != 0) {
        return false;
    }
    *uid = found.idiag_uid;
    return true;
}

bool FindPeerUidInTables(const sockaddr* peer, const sockaddr* local, uint32_t* uid, const std::string& procNet) {
    const auto peerForms = TableForms(peer);
    const auto localForms = TableForms(local);
    // The kernel writes a table a piece per read, walking its socket hash as it stands at each read: while other
    // connections come and go between two pieces, rows shift and one can be passed over. The peer of a
    // connection just accepted is there, so a pass that misses it is read again before it counts as absent.
    for (int pass = 0; pass < kPeerTablePasses; ++pass) {
        for (const auto& own : peerForms) {
            for (const auto& remote : localForms) {
                // Both ends of one connection are sockets of one family.
                if (std::strcmp(own.first, remote.first) == 0 &&
                    SearchTable(procNet + "/" + own.first, own.second, remote.second, uid)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool FindPeerUid(const sockaddr* peer, const sockaddr* local, uint32_t* uid, const std::string& procNet) {
    // Asking for the one socket costs the same with ten connections open or ten thousand; reading the tables
    // grows with every socket of the machine. The tables decide when the kernel cannot be asked or names no
    // such socket.
    return AskKernelForPeerUid(peer, local, uid) || FindPeerUidInTables(peer, local, uid, procNet);
}

TarnTcpPeerAccess::TarnTcpPeerAccess(bool allowRemote, MachineUserCheck isMachineUser, std::string procNet)
    : allowRemote_(allowRemote), isMachineUser_(std::move(isMachineUser)), procNet_(std::move(procNet)) {
    if (!isMachineUser_) {
        isMachineUser_ = [](uint32_t uid) { return platform::IsMachineUser(static_cast<uid_t>(uid)); };
    }
}

TcpPeerVerdict TarnTcpPeerAccess::Judge(int socket, const sockaddr* peer, uint32_t* uid) const {
    bool loopback = false;
    try {
        loopback =
            IsLoopbackAddress(Poco::Net::SocketAddress(peer, static_cast<poco_socklen_t>(AddressSize(peer))).host());
    } catch (const Poco::Exception&) {
        return TcpPeerVerdict::kPeerNotFound; // not an IP address: nothing to judge it by
    }
    if (!loopback) {
        return allowRemote_ ? TcpPeerVerdict::kServed : TcpPeerVerdict::kRemoteRefused;
    }
    sockaddr_storage local{};
    socklen_t size = sizeof(local);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        return TcpPeerVerdict::kPeerNotFound;
    }
    uint32_t owner = 0;
    if (!FindPeerUid(peer, reinterpret_cast<const sockaddr*>(&local), &owner, procNet_)) {
        return TcpPeerVerdict::kPeerNotFound;
    }
    *uid = owner;
    return isMachineUser_(owner) ? TcpPeerVerdict::kServed : TcpPeerVerdict::kUserRefused;
}

std::string TarnTcpPeerAccess::Reason(TcpPeerVerdict verdict, uint32_t uid) {
    switch (verdict) {
    case TcpPeerVerdict::kUserRefused:
        return "user " + std::to_string(uid) + " is not root nor a member of the group kyvern";
    case TcpPeerVerdict::kPeerNotFound:
        return "the client's socket is not held by a process of this machine";
    case TcpPeerVerdict::kRemoteRefused:
        return "remote clients are not allowed";
    case TcpPeerVerdict::kServed:
        break;
    }
    return "";
}

} // namespace Tarn
