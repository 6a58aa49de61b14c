#pragma once
// The refusal the tools give a user whom the machine does not serve. The machine root, and with it the
// spooler, the registry, the pipes and the events, is for root and the members of the group "kyvern": a user
// outside the group is told that, in one line on standard error, instead of a failure further on that names a
// printer, a pipe or an event as if they were at fault ("printer busy", "no centre service").
#include "platform/MachineRoot.h"
#include "platform/Security.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace kyvtools {

// False, after the line "<tool>: <what>: the user NAME is not in the group kyvern, ... (sudo usermod -aG kyvern
// NAME, then log in again)" on standard error (without "<tool>: " for an empty tool), when the machine root refuses
// the user. True otherwise, also
// when the root fails for another reason (the tool's own messages say what fails then).
inline bool MachineServesUser(const char* tool, const std::string& what) {
    std::string reason;
    if (platform::PrepareMachineRoot(&reason) || errno != EACCES) {
        return true;
    }
    const std::string user = platform::CurrentUserName();
    std::fprintf(stderr,
                 "%s%s%s: the user %s is not in the group %s, whose members use the machine's printers and services "
                 "(sudo usermod -aG %s %s, then log in again)\n",
                 tool, *tool != '\0' ? ": " : "", what.c_str(), user.c_str(), platform::kMachineGroup,
                 platform::kMachineGroup, user.c_str());
    return false;
}

} // namespace kyvtools
