#pragma once
// Who the TCP request server serves. The port carries every method of the service, so it is held to the rule of
// the machine's other doors (its pipes, registry and event table): a client on this machine is served only when
// the process that holds the client's socket belongs to root, to the service's own user or to the group
// "kyvern" (platform::IsMachineUser). That user is the owner of the client's socket, found once per connection
// in the system's TCP tables (/proc/net/tcp, /proc/net/tcp6) by the connection's two addresses. A client from
// another machine (a peer address that is not a loopback address) has no user to check: it is served only when
// "TarnServerManager.allowremoteclients" is exactly "true".
#include <cstdint>
#include <functional>
#include <string>
#include <sys/socket.h>

namespace Tarn {

// The error a refused client gets in answer to its request, and the connection then ends.
constexpr const char* kCodeAccessDenied = "-32001";
constexpr const char* kMessageUserRefused =
    "(E) Access denied: the service serves root and the members of the group kyvern only";
constexpr const char* kMessageRemoteRefused = "(E) Access denied: the service does not serve other machines";

enum class TcpPeerVerdict {
    kServed,        // a user of the machine, or a remote client while remote clients are allowed
    kUserRefused,   // a process of this machine whose user is outside the group
    kPeerNotFound,  // a loopback peer whose socket is in no table, or no longer held by a process
    kRemoteRefused, // another machine, and remote clients are not allowed
};

// The user id of the process that holds the client's end of a connection accepted on this machine: the row of
// procNet's "tcp" or "tcp6" whose own address is peer and whose remote address is local (the server's end),
// with a socket inode (a socket no process holds any more, or a closed one, has none and is not taken).
// An IPv4-mapped IPv6 address is looked for in both tables. False when no such row is found.
bool FindPeerUid(const sockaddr* peer, const sockaddr* local, uint32_t* uid, const std::string& procNet = "/proc/net");

class TarnTcpPeerAccess {
public:
    using MachineUserCheck = std::function<bool(uint32_t uid)>;

    // allowRemote: serve clients of other machines. isMachineUser: the group rule (platform::IsMachineUser when
    // empty; tests without root put their own in its place).
    explicit TarnTcpPeerAccess(bool allowRemote, MachineUserCheck isMachineUser = {},
                               std::string procNet = "/proc/net");

    // Judges the connection on socket (accepted from peer). *uid is the peer's user for a local peer that was
    // found, else left as it is. Reads the TCP tables once for a loopback peer; a remote one costs nothing.
    TcpPeerVerdict Judge(int socket, const sockaddr* peer, uint32_t* uid) const;

    // The log text of a verdict that refuses.
    static std::string Reason(TcpPeerVerdict verdict, uint32_t uid);

private:
    bool allowRemote_;
    MachineUserCheck isMachineUser_;
    std::string procNet_;
};

} // namespace Tarn
