// SetUpdateCheck 0|1 suffix: switches the centre service's software-update check off or on through its
// update-control pipe. Prints nothing when it is done; on failure one line on standard error says why.
//
// Exit codes: 0 the centre service took the switch; 1 the arguments are not two, the first is not "0" or "1"
// (decimal digits only, leading zeros allowed), or the suffix makes the pipe name too long; 2 the switch was
// not taken (no centre service answered on the pipe, within about 9 s of retries, or it answered with a
// result of 0). A caller, a script or an installer, learns from the exit code whether the switch happened, which
// a tool that always ends with 0 whatever the pipe answered could not tell it.
#include "FactoryQLComCSU.h"
#include "NullLogger.h"
#include "QLComCSU.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

enum ExitCode : int { kExitDone = 0, kExitArguments = 1, kExitNotDone = 2 };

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
    if (argc != 3 || !ParseSwitch(argv[1], &on)) {
        return kExitArguments;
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
