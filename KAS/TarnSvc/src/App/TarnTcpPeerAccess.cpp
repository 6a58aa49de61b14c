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
#include <netinet/in.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Tarn {

namespace {

// How often the tables are read for a peer before it counts as not found.
constexpr int kPeerTablePasses = 4;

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

} // namespace

bool FindPeerUid(const sockaddr* peer, const sockaddr* local, uint32_t* uid, const std::string& procNet) {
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
