#pragma once
// The waits of tests that run a wizard against the centre service ("QuillonSvc -csl") and its emulated
// printer: the centre's tuning values for a test, and the wait until the printer's session is free.
#include <emulator/EmulatorControl.h>

#include <platform/Registry.h>
#include <platform/WinError.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

// Writes the centre's tuning values into the machine root's registry (before the centre starts): its
// supervision reads the printer's status every 100 ms instead of every 500 ms ("SMTVP"), so that the broker's
// answers follow a change of the printer sooner, and its readings are spaced by 20 ms instead of 100 ms
// ("SRMMTVP"), so that its own reading of the printer's information, which holds the session for a while, is
// over sooner. True when both were written.
inline bool TuneCentre() {
    constexpr const char* kCentreKey = "Software\\Kyvern Duvo Printer\\KyvQLS";
    for (const auto& value : {std::make_pair("SMTVP", 100u), std::make_pair("SRMMTVP", 20u)}) {
        if (platform::registry::SetDword(platform::registry::Root::LocalMachine, kCentreKey, value.first,
                                         value.second) != platform::kErrorSuccess) {
            return false;
        }
    }
    return true;
}

// Waits until the printer's session is free ("Psid;0" was the last session command of the journal) and no
// command has come for quietMs (the centre's own session reads after a client's session are over, as a user
// who reads the page first), at most limitMs. The centre's status reads, which come all the time and take no
// session, do not count. Waits in the event loop.
inline void WaitPrinterFree(kyvemu::EmulatorControl& control, int quietMs, int limitMs) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastCommand = start;
    bool held = false;
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    uint64_t next = 0;
    const auto read = [&](uint64_t from) {
        if (!control.Journal(&entries, from, &next)) {
            return false;
        }
        for (const kyvemu::EmulatorJournalEntry& e : entries) {
            if (e.kind == "command" && e.text.rfind("Psid;", 0) == 0) {
                held = e.text != "Psid;0";
            }
        }
        return true;
    };
    if (!read(0)) {
        return;
    }
    while ((held || Clock::now() - lastCommand < std::chrono::milliseconds(quietMs)) &&
           Clock::now() - start < std::chrono::milliseconds(limitMs)) {
        QTest::qWait(25);
        if (!read(next)) {
            return;
        }
        if (std::any_of(entries.begin(), entries.end(),
                        [](const kyvemu::EmulatorJournalEntry& e) { return e.kind == "command"; })) {
            lastCommand = Clock::now();
        }
    }
}
