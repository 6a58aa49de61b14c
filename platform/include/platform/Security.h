#pragma once
// Who the caller is. An administrator is the superuser or a member of the group "kyvern-admin"; rights that
// the designed platform grants to administrators (full printer access, "runas", service control) follow it.
#include <string>
#include <sys/types.h>

namespace platform {

constexpr const char* kAdminGroup = "kyvern-admin";
// The users of the machine: the machine root and everything the layer creates under it belong to this group
// (folders 2770, files 0660), so every member reads and writes the shared state and nobody else does.
constexpr const char* kMachineGroup = "kyvern";

// The id of the group "kyvern", looked up once per process. False when the group does not exist (one debug
// line says so); what the layer creates then keeps the creator's group.
bool MachineGroupId(gid_t* gid);

// True when the user may use the machine's shared state, by the rule that the machine root's folders (and so
// the pipes, the registry and the event table under it) apply to a process: the superuser, the calling
// process's own effective user (it makes and owns what it creates under the root), or a member of the group
// "kyvern" (the group of the user's account, or the group lists the user's name). Without the group only the
// first two. For servers that learn a peer's user id some other way than through the root's folders (a TCP
// peer found in the system's socket tables). The databases are read at each call.
bool IsMachineUser(uid_t uid);

// True when the calling process is root or has the group "kyvern" among its own groups (effective or
// supplementary), and also when the group does not exist: the rule the machine root's folders apply to it.
bool ProcessInMachineGroup();

// True when the effective user is root or belongs to kyvern-admin. KYVERN_AS_USER=1 makes the calling
// process count as an ordinary user even when it runs as root, so tests can check both sides.
bool IsAdministrator();

// The login name of the real user ("uid<N>" when it has no passwd entry).
std::string CurrentUserName();

// This machine's host name.
std::string MachineName();

} // namespace platform
