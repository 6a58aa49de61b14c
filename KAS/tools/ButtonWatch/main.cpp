// ButtonWatch code suffix: signals the printer button event of the code to the centre service (the named
// event is opened or created, manual reset and not signalled, then set). Prints nothing when it is done; on
// failure one line on standard error says why.
//
// Exit codes: 0 the event was set; 1 the arguments are not two, or the code is not one of 13, 16, 19 and 22
// (decimal digits only), so no event was set; 2 the event could not be opened, created or set. A caller learns
// from the exit code whether the button press reached the centre service, which a tool that always ends with 0
// could not tell it. 3: the user is not in the group kyvern, whose members the machine's events serve (a line
// on standard error says so).
#include "../MachineUser.h"
#include "ButtonEventName.h"

#include "platform/Event.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

enum ExitCode : int { kExitDone = 0, kExitArguments = 1, kExitEvent = 2, kExitNotMember = 3 };

// A decimal number of at most 9 digits, nothing else.
bool ParseCode(const std::string& text, long* code) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *code = std::stol(text);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: ButtonWatch code suffix\n", stderr);
        return kExitArguments;
    }
    long code = 0;
    std::string name;
    if (!ParseCode(argv[1], &code) || !buttonwatch::ButtonEventName(code, argv[2], &name)) {
        std::fprintf(stderr, "ButtonWatch: no button event for code %s (13, 16, 19 or 22)\n", argv[1]);
        return kExitArguments;
    }
    if (!kyvtools::MachineServesUser("ButtonWatch", "cannot open the event " + name)) {
        return kExitNotMember;
    }
    uint32_t error = 0;
    std::unique_ptr<platform::Event> event = platform::Event::Create(name, true, false, &error);
    if (!event) {
        std::fprintf(stderr, "ButtonWatch: cannot open the event %s (%u)\n", name.c_str(), error);
        return kExitEvent;
    }
    if (!event->Set()) {
        std::fprintf(stderr, "ButtonWatch: cannot set the event %s\n", name.c_str());
        return kExitEvent;
    }
    return kExitDone;
}
