// Suite: the sample suite installer shipped beside the update tool. It "installs" the suite the tool checks
// for by recording its version in the suite's uninstall entry, as the real installer does, and ends with
// the code the tool reads: 0 installed, 1 not installed (the entry cannot be written, or an unknown switch).
// Switches: /VERYSILENT, /SUPPRESSMSGBOXES, /NOCANCEL and /NORESTART, all accepted and none needed.
#include "UpdateFlow.h"

#include "platform/Registry.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    static const char* const kSwitches[] = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NOCANCEL", "/NORESTART"};
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const char* known_switch : kSwitches) {
            known = known || std::strcmp(argv[i], known_switch) == 0;
        }
        if (!known) {
            std::fprintf(stderr, "Suite: unknown switch %s\n", argv[i]);
            return 1;
        }
    }
    using namespace platform::registry;
    const uint32_t error = SetString(Root::LocalMachine, updatestation::kSuiteUninstallKey, "DisplayVersion",
                                     updatestation::kSuiteVersion);
    if (error != 0) {
        std::fprintf(stderr, "Suite: cannot record version %s (error %u)\n", updatestation::kSuiteVersion, error);
        return 1;
    }
    return 0;
}
