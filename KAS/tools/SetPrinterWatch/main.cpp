// SetPrinterWatch 0|1 printer-name: switches the centre service's supervision of the printer off (0) or on
// (any other number) through the printer's bidi attribute. Prints nothing when it is done; on failure one
// line on standard error says why. Exit codes: 0 done, 1 not done, 2 the user is not in the group kyvern,
// whose members the machine's spooler serves.
#include "../MachineUser.h"
#include "PrinterWatchSwitch.h"

#include <cstdio>
#include <string>

namespace {

enum ExitCode : int { kExitDone = 0, kExitFailed = 1, kExitNotMember = 2 };

// A decimal number, nothing else; true with *nonZero for any value other than 0.
bool ParseSwitch(const std::string& text, bool* nonZero) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *nonZero = text.find_first_not_of('0') != std::string::npos;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: SetPrinterWatch 0|1 printer-name\n", stderr);
        return kExitFailed;
    }
    bool supervised = false;
    if (!ParseSwitch(argv[1], &supervised)) {
        std::fprintf(stderr, "SetPrinterWatch: the switch is not a number (%s)\n", argv[1]);
        return kExitFailed;
    }
    if (!kyvtools::MachineServesUser("SetPrinterWatch", std::string("cannot open printer ") + argv[2])) {
        return kExitNotMember;
    }
    uint32_t error = 0;
    switch (printerwatch::SwitchPrinterWatch(argv[2], supervised, &error)) {
    case printerwatch::SwitchStatus::kDone:
        return kExitDone;
    case printerwatch::SwitchStatus::kCannotOpen:
        std::fprintf(stderr, "SetPrinterWatch: cannot open printer %s with full access (%u)\n", argv[2], error);
        return kExitFailed;
    case printerwatch::SwitchStatus::kCannotWrite:
        std::fprintf(stderr, "SetPrinterWatch: cannot write the attributes of printer %s (%u)\n", argv[2], error);
        return kExitFailed;
    }
    return kExitFailed;
}
