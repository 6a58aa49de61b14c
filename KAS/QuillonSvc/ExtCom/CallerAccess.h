#pragma once
// Who may ask the service for what over a pipe, judged by the user id the connection came with.
#include <cstdint>

namespace quillon {

// The group whose members administer the suite's printers.
constexpr const char* kAdminGroup = "kyvern-admin";

// True when the user belongs to the group: the group of the user's account, or the group lists the user's
// name. A group or user that does not exist makes no member. Looked up at each call (the databases may change
// while the service runs).
bool IsGroupMember(uint32_t uid, const char* group);

// True for the callers that may switch a printer's supervision on or off: root, the service's own user and
// the members of kAdminGroup. kNoClientUser (credentials unknown) is refused.
bool MaySwitchSupervision(uint32_t uid);

} // namespace quillon
