// kyvprinterctl: the machine's virtual printer by hand. What a person does to a card printer on the desk (opens
// its cover, takes the ribbon out, puts a card in) and what the printer reports of itself (a ribbon end, an
// empty feeder), done to the virtual printer that the run command starts, found under the machine root
// (emulator/MachineControl.h). Every action ends with what the printer shows now.
#include "emulator/EmulatorControl.h"
#include "emulator/MachineControl.h"

#include "platform/MachineRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitNoPrinter = 1;
constexpr int kExitUsage = 2;

using Flags = std::vector<std::pair<std::string, bool>>;

// The printer's events as a person names them, and the status flags that the printer raises for each.
struct Event {
    const char* name;
    std::vector<const char*> flags;
};

const std::vector<Event>& Events() {
    static const std::vector<Event> kEvents = {
        {"ribbon-ended", {"ribbon_ended", "ribbon_ended_error"}},
        {"ribbon-low", {"ribbon_low"}},
        {"ribbon-error", {"ribbon_error"}},
        {"bad-ribbon", {"bad_ribbon"}},
        {"unknown-ribbon", {"unknown_ribbon"}},
        {"feeder-empty", {"feeder_empty"}},
        {"feeder-error", {"feeder_error"}},
        {"waiting-for-card", {"waiting_card_insertion"}},
        {"card-at-exit", {"card_on_eject"}},
        {"hopper-full", {"hopper_full"}},
        {"reject-box-full", {"reject_box_full"}},
        {"mechanical-error", {"mechanical_error"}},
        {"head-temperature", {"head_temperature"}},
        {"cooling", {"cooling"}},
        {"cleaning-required", {"cleaning_required"}},
        {"printer-locked", {"printer_locked"}},
    };
    return kEvents;
}

// The events' names, separated by ", "; with width, lines of at most that many characters.
std::string EventNames(size_t width = 0) {
    std::string names;
    size_t line = 0;
    for (const Event& event : Events()) {
        const std::string name = event.name;
        if (!names.empty()) {
            names += ",";
            ++line;
            if (width > 0 && line + 1 + name.size() + 1 > width) {
                names += "\n";
                line = 0;
            } else {
                names += " ";
                ++line;
            }
        }
        names += name;
        line += name.size();
    }
    return names;
}

const Event* FindEvent(const std::string& name) {
    for (const Event& event : Events()) {
        if (name == event.name) {
            return &event;
        }
    }
    return nullptr;
}

std::string Usage() {
    return "usage: kyvprinterctl ACTION\n"
           "Acts on the machine's virtual printer as a person acts on a card printer by hand: the printer that the\n"
           "run command (bash scripts/run) starts, found under the machine root ($KYVERN_ROOT, else " +
           std::string(platform::kDefaultRoot) +
           ").\n"
           "\n"
           "Actions:\n"
           "  cover open | cover close    opens or closes the printer's cover\n"
           "  ribbon out | ribbon in      takes the ribbon out, or fits one (which ends a ribbon's events)\n"
           "  card in | card out          puts a card into the printer, or takes every card out (the exit's too)\n"
           "  raise EVENT | clear EVENT   raises one of the printer's events, or ends it\n"
           "  clear all                   ends every event\n"
           "  power off | power on        switches the printer off or on\n"
           "  status                      what the printer shows: cover, ribbon, card, events, power\n"
           "  flag NAME on|off            any status flag of kyvern-emulator by its name\n"
           "\n"
           "Events:\n" +
           EventNames(108) +
           ".\n"
           "Every action ends with the printer's status. Exit codes: 0 done, 1 no virtual printer runs on the\n"
           "machine root (or it refused the action), 2 bad command line.\n";
}

int Misused(const std::string& why) {
    std::fprintf(stderr, "kyvprinterctl: %s (kyvprinterctl --help lists the actions)\n", why.c_str());
    return kExitUsage;
}

// The flags an action changes; false with *why for an action the command line does not name well.
bool FlagsOf(const std::vector<std::string>& args, Flags* flags, bool* power, bool* powerOn, std::string* why) {
    const std::string action = args[0];
    const std::string what = args.size() > 1 ? args[1] : "";
    static const char* const kActions[] = {"cover", "ribbon", "card", "power", "raise", "clear", "flag"};
    if (std::find(std::begin(kActions), std::end(kActions), action) == std::end(kActions)) {
        *why = "no action \"" + action + "\"";
        return false;
    }
    const size_t needed = action == "flag" ? 3 : 2;
    if (args.size() != needed) {
        *why = "\"" + action + "\" takes " + std::to_string(needed - 1) + (needed == 2 ? " word" : " words");
        return false;
    }
    auto choose = [&](const char* first, const char* second, Flags whenFirst, Flags whenSecond) {
        if (what != first && what != second) {
            *why = "\"" + action + "\" is followed by \"" + first + "\" or \"" + second + "\", not \"" + what + "\"";
            return false;
        }
        *flags = what == first ? std::move(whenFirst) : std::move(whenSecond);
        return true;
    };
    if (action == "cover") {
        return choose("open", "close", {{"cover_open", true}}, {{"cover_open", false}});
    }
    if (action == "ribbon") {
        // A ribbon fitted is a fresh one: whatever the last one reported goes with it, and the printer reports
        // its ribbon changed until the host acknowledges it ("Prca;0"). A ribbon taken out is told by the status
        // alone: a host would find nothing to read (and its read would take the printer from whoever asked the
        // person to take the ribbon out, as the cleaning wizards do).
        return choose("out", "in", {{"no_ribbon", true}},
                      {{"no_ribbon", false},
                       {"ribbon_changed", true},
                       {"ribbon_ended", false},
                       {"ribbon_ended_error", false},
                       {"ribbon_low", false},
                       {"ribbon_error", false},
                       {"bad_ribbon", false},
                       {"unknown_ribbon", false}});
    }
    if (action == "card") {
        return choose("in", "out", {{"card_inside", true}}, {{"card_inside", false}, {"card_on_eject", false}});
    }
    if (action == "power") {
        if (!choose("on", "off", {}, {})) {
            return false;
        }
        *power = true;
        *powerOn = what == "on";
        return true;
    }
    if (action == "raise" || action == "clear") {
        const bool on = action == "raise";
        if (!on && what == "all") {
            for (const Event& event : Events()) {
                for (const char* flag : event.flags) {
                    flags->emplace_back(flag, false);
                }
            }
            return true;
        }
        const Event* event = FindEvent(what);
        if (event == nullptr) {
            *why = "no event \"" + what + "\" (events: " + EventNames() + ")";
            return false;
        }
        for (const char* flag : event->flags) {
            flags->emplace_back(flag, on);
        }
        return true;
    }
    if (action == "flag") {
        if (args[2] != "on" && args[2] != "off") {
            *why = "\"flag " + what + "\" is followed by \"on\" or \"off\", not \"" + args[2] + "\"";
            return false;
        }
        flags->emplace_back(what, args[2] == "on");
        return true;
    }
    return false; // not reached: every action of kActions is handled above
}

void PrintStatus(const kyvemu::EmulatorState& state, const std::string& root) {
    std::printf("Virtual printer %s (machine root %s): switched %s\n", state.address.c_str(), root.c_str(),
                state.powered ? "on" : "off");
    std::printf("  cover:  %s\n", state.Flag("cover_open") ? "open" : "closed");
    std::printf("  ribbon: %s\n", state.Flag("no_ribbon") ? "taken out" : "fitted");
    std::string card = state.Flag("card_inside") ? "inside" : "";
    if (state.Flag("card_on_eject")) {
        card += card.empty() ? "at the exit" : ", one at the exit";
    }
    std::printf("  card:   %s\n", card.empty() ? "none" : card.c_str());
    std::string events;
    for (const Event& event : Events()) {
        for (const char* flag : event.flags) {
            if (state.Flag(flag)) {
                events += (events.empty() ? "" : ", ") + std::string(event.name);
                break;
            }
        }
    }
    std::printf("  events: %s\n", events.empty() ? "none" : events.c_str());
}

// Connects to the printer of the machine root; false when there is none to reach (the reason written).
bool Reach(kyvemu::EmulatorControl* control, const std::string& root) {
    const std::string path = kyvemu::MachineControlPath(root);
    if (control->Connect(path, 10000)) {
        return true;
    }
    switch (control->ConnectErrno()) {
    case ENOENT:
    case ENOTDIR:
    case ECONNREFUSED:
        std::fprintf(stderr,
                     "kyvprinterctl: no virtual printer runs on the machine root %s.\n"
                     "The run command starts one (bash scripts/run); in another shell, name its machine root\n"
                     "first (export KYVERN_ROOT=$PWD/build/machine for the run's default).\n",
                     root.c_str());
        break;
    case EACCES:
    case EPERM:
        std::fprintf(stderr,
                     "kyvprinterctl: the virtual printer of the machine root %s is for the user who started it\n"
                     "and the members of the group \"kyvern\" (sudo usermod -aG kyvern NAME, then log in again).\n",
                     root.c_str());
        break;
    default:
        std::fprintf(stderr, "kyvprinterctl: cannot reach the virtual printer of the machine root %s: %s\n",
                     root.c_str(), control->LastError().c_str());
        break;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(Usage().c_str(), stderr);
        return kExitUsage;
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(Usage().c_str(), stdout);
        return kExitDone;
    }
    Flags flags;
    bool power = false;
    bool powerOn = false;
    if (args[0] == "status" && args.size() > 1) {
        return Misused("\"status\" takes no word");
    }
    if (args[0] != "status") {
        std::string why;
        if (!FlagsOf(args, &flags, &power, &powerOn, &why)) {
            return Misused(why);
        }
    }
    const std::string root = platform::MachineRoot();
    kyvemu::EmulatorControl control;
    if (!Reach(&control, root)) {
        return kExitNoPrinter;
    }
    if ((!flags.empty() && !control.SetFlags(flags)) || (power && !control.SetPower(powerOn))) {
        std::fprintf(stderr, "kyvprinterctl: the virtual printer refused \"%s\": %s\n", args[0].c_str(),
                     control.LastError().c_str());
        return kExitNoPrinter;
    }
    kyvemu::EmulatorState state;
    if (!control.State(&state)) {
        std::fprintf(stderr, "kyvprinterctl: the virtual printer did not give its status: %s\n",
                     control.LastError().c_str());
        return kExitNoPrinter;
    }
    PrintStatus(state, root);
    return kExitDone;
}
