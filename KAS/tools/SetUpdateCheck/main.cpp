// SetUpdateCheck 0|1 suffix: switches the centre service's software-update check off or on through its
// update-control pipe. Prints nothing when it is done; on failure one line on standard error says why. Its
// usage goes to standard output for "--help" (exit code 0) and to standard error for wrong arguments.
//
// Exit codes: 0 the centre service took the switch; 1 the arguments are not two, the first is not "0" or "1"
// (decimal digits only, leading zeros allowed), or the suffix makes the pipe name too long; 2 the switch was
// not taken (no centre service answered on the pipe, within about 9 s of retries, or it answered with a
// result of 0). A caller, a script or an installer, learns from the exit code whether the switch happened, which
// a tool that always ends with 0 whatever the pipe answered could not tell it.
#include "../MachineUser.h"
#include "FactoryQLComCSU.h"
#include "NullLogger.h"
#include "QLComCSU.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// 3: the user is not in the group kyvern, whose members the machine's pipes serve (said on standard error),
// rather than 2 after the retries, as if no centre service ran.
enum ExitCode : int { kExitDone = 0, kExitArguments = 1, kExitNotDone = 2, kExitNotMember = 3 };

constexpr const char* kUsage =
    "Usage: SetUpdateCheck 0|1 SUFFIX\n"
    "Switches the centre service's software-update check off (0) or on (1), through its update-control pipe\n"
    "\\\\.\\pipe\\ChkSwUpdExtCom followed by SUFFIX, the centre service's unique id: \"\" for the centre as it is\n"
    "installed (for example: SetUpdateCheck 1 \"\").\n"
    "Exit codes: 0 the centre service took the switch, 1 wrong arguments, 2 the switch was not taken (no centre\n"
    "service on the pipe, or it refused), 3 the user is not in the group kyvern.\n";

// "0" or "1" as a decimal number (leading zeros allowed), nothing else.
bool ParseSwitch(const std::string& text, bool* on) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long value = std::stol(text);
    if (value != 0 && value != 1) {
        return false;
    }
    *on = value == 1;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool on = false;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (argc != 3 || !ParseSwitch(argv[1], &on)) {
        std::fputs(kUsage, stderr);
        return kExitArguments;
    }
    if (!kyvtools::MachineServesUser("SetUpdateCheck", "cannot open the centre service's update-control pipe")) {
        return kExitNotMember;
    }
    swupdcheck::NullLogger logger;
    std::unique_ptr<swupdcheck::IQLComCSU> client = swupdcheck::FactoryQLComCSU::Build(&logger, argv[2]);
    if (!client) {
        std::fprintf(stderr, "SetUpdateCheck: the suffix makes the pipe name longer than %zu characters\n",
                     swupdcheck::kMaxPipeNameLength);
        return kExitArguments;
    }
    const bool done = on ? client->EnableCSU(1) : client->DisableCSU(1);
    if (!done) {
        std::fprintf(stderr, "SetUpdateCheck: %s\n", client->LastFailure().c_str());
        return kExitNotDone;
    }
    return kExitDone;
}
