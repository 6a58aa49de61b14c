#pragma once
// Who the caller is. An administrator is the superuser or a member of the group "kyvern-admin"; rights that
// the designed platform grants to administrators (full printer access, "runas", service control) follow it.
#include <string>
#include <sys/types.h>

namespace platform {

constexpr const char* kAdminGroup = "kyvern-admin";

// True when the effective user is root or belongs to kyvern-admin. KYVERN_AS_USER=1 makes the calling
// process count as an ordinary user even when it runs as root, so tests can check both sides.
bool IsAdministrator();

// The login name of the real user ("uid<N>" when it has no passwd entry).
std::string CurrentUserName();

// This machine's host name.
std::string MachineName();

} // namespace platform
