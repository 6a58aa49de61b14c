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

// True when the effective user is root or belongs to kyvern-admin. KYVERN_AS_USER=1 makes the calling
// process count as an ordinary user even when it runs as root, so tests can check both sides.
bool IsAdministrator();

// The login name of the real user ("uid<N>" when it has no passwd entry).
std::string CurrentUserName();

// This machine's host name.
std::string MachineName();

} // namespace platform
