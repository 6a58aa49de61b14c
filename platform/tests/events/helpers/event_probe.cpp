// A second process for the event tests. Exit codes: the wait result index, 100 time-out, 101 wait failed,
// 102 an event could not be opened, 103 bad arguments.
//   event_probe wait any|all <timeoutMs> <readyName|-> <name>...   opens the events, sets ready, waits
//   event_probe hold <name> <manual 0|1> <initial 0|1> <readyName>  creates name, sets ready, blocks until killed
//   event_probe race <name> <quitName>                             creates name, prints "existed=0|1", sets it,
//                                                                  waits (10 s at most) for quit
//   event_probe set-after <goName> <pauseMs> <name>                waits for go, pauses, prints the monotonic
//                                                                  time in ns, sets name
//   event_probe touch <name>                                       creates name and exits 0
//   event_probe lock-table                                         takes the event table's lock, prints
//                                                                  "locked", blocks until killed
#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include "../../../src/events/EventTable.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

long long MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int ExitFor(uint32_t result) {
    if (result == kWaitTimeout) {
        return 100;
    }
    if (result == kWaitFailed) {
        return 101;
    }
    return static_cast<int>(result - kWaitObject0);
}

std::unique_ptr<Event> SetReady(const std::string& name) {
    std::unique_ptr<Event> ready = Event::Create(name, true, false);
    if (ready) {
        ready->Set();
    }
    return ready;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return 103;
    }
    const std::string& command = args[0];
    if (command == "wait" && args.size() >= 5) {
        std::vector<std::unique_ptr<Event>> events;
        std::vector<Waitable*> handles;
        for (size_t i = 4; i < args.size(); ++i) {
            events.push_back(Event::Open(args[i]));
            if (!events.back()) {
                return 102;
            }
            handles.push_back(events.back().get());
        }
        std::unique_ptr<Event> ready;
        if (args[3] != "-") {
            ready = SetReady(args[3]);
        }
        uint32_t timeout = static_cast<uint32_t>(std::stoul(args[2]));
        uint32_t result = args[1] == "all" ? WaitForAll(handles, timeout) : WaitForAny(handles, timeout);
        std::printf("woke %lld\n", MonotonicNs());
        return ExitFor(result);
    }
    if (command == "hold" && args.size() == 5) {
        std::unique_ptr<Event> held = Event::Create(args[1], args[2] == "1", args[3] == "1");
        if (!held) {
            return 102;
        }
        std::unique_ptr<Event> ready = SetReady(args[4]);
        std::unique_ptr<Event> never = Event::CreateUnnamed(true, false);
        WaitForOne(never.get(), kInfinite);
        return 0;
    }
    if (command == "race" && args.size() == 3) {
        bool existed = false;
        uint32_t error = 0;
        std::unique_ptr<Event> event = Event::Create(args[1], true, false, &error, &existed);
        if (!event) {
            std::printf("error=%u\n", error);
            return 102;
        }
        std::unique_ptr<Event> quit = Event::Create(args[2], true, false);
        if (!quit) {
            return 102;
        }
        std::printf("existed=%d\n", existed ? 1 : 0);
        std::fflush(stdout);
        event->Set();
        return ExitFor(WaitForOne(quit.get(), 10000));
    }
    if (command == "set-after" && args.size() == 4) {
        std::unique_ptr<Event> go = Event::Create(args[1], true, false);
        std::unique_ptr<Event> target = Event::Open(args[3]);
        if (!go || !target) {
            return 102;
        }
        if (WaitForOne(go.get(), 10000) != kWaitObject0) {
            return 100;
        }
        // A pause, so that the test's poll is asleep when the event is set.
        std::unique_ptr<Event> pause = Event::CreateUnnamed(true, false);
        WaitForOne(pause.get(), static_cast<uint32_t>(std::stoul(args[2])));
        std::printf("set %lld\n", MonotonicNs());
        std::fflush(stdout);
        target->Set();
        return 0;
    }
    if (command == "touch" && args.size() == 2) {
        return Event::Create(args[1], true, false) ? 0 : 102;
    }
    if (command == "lock-table" && args.size() == 1) {
        uint32_t error = 0;
        std::shared_ptr<events::EventTable> table = events::EventTable::ForCurrentRoot(&error);
        if (!table || !table->Lock()) {
            return 102;
        }
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;) {
            ::pause();
        }
    }
    return 103;
}
