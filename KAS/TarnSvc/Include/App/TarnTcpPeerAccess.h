#pragma once
// Who the TCP request server serves. The port carries every method of the service, so it is held to the rule of
// the machine's other doors (its pipes, registry and event table): a client on this machine is served only when
// the process that holds the client's socket belongs to root, to the service's own user or to the group
// "kyvern" (platform::IsMachineUser). That user is the owner of the client's socket, found once per connection
// by the connection's two addresses: asked of the kernel, or else in the system's TCP tables (/proc/net/tcp,
// /proc/net/tcp6). A client from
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

// The user id of the process that holds the client's end of a connection accepted on this machine: the socket
// whose own address is peer and whose remote address is local (the server's end), held by a process (a socket
// no process holds any more, or a closed one, has no inode and is not taken). Asks the kernel for that one
// socket (AskKernelForPeerUid), and reads the tables (FindPeerUidInTables) when that finds none. False when
// neither finds it.
bool FindPeerUid(const sockaddr* peer, const sockaddr* local, uint32_t* uid, const std::string& procNet = "/proc/net");

// The same socket from the kernel's socket diagnostics (NETLINK_SOCK_DIAG), asked for by its two ends: one
// question, however many sockets the machine has. False as well when the kernel cannot be asked.
bool AskKernelForPeerUid(const sockaddr* peer, const sockaddr* local, uint32_t* uid);

// The same socket as a row of procNet's "tcp" or "tcp6". An IPv4-mapped IPv6 address is looked for in both
// tables. False when no such row is found.
bool FindPeerUidInTables(const sockaddr* peer, const sockaddr* local, uint32_t* uid,
                         const std::string& procNet = "/proc/net");

class TarnTcpPeerAccess {
public:
    using MachineUserCheck = std::function<bool(uint32_t uid)>;

    // allowRemote: serve clients of other machines. isMachineUser: the group rule (platform::IsMachineUser when
    // empty; tests without root put their own in its place).
    explicit TarnTcpPeerAccess(bool allowRemote, MachineUserCheck isMachineUser = {},
                               std::string procNet = "/proc/net");

    // Judges the connection on socket (accepted from peer). *uid is the peer's user for a local peer that was
    // found, else left as it is. Looks up one socket for a loopback peer; a remote one costs nothing.
    TcpPeerVerdict Judge(int socket, const sockaddr* peer, uint32_t* uid) const;

    // The log text of a verdict that refuses.
    static std::string Reason(TcpPeerVerdict verdict, uint32_t uid);

private:
    bool allowRemote_;
    MachineUserCheck isMachineUser_;
    std::string procNet_;
};

} // namespace Tarn
