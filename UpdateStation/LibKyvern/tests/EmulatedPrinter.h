#pragma once
// A virtual printer of its own for one test: the emulator listening on a loopback address of this process at
// port 9100 (so "socket://<host>" reaches it), its control channel, and a private machine root. Stopped and
// removed when the test ends.
#include "TempMachineRoot.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kyvtest {

class EmulatedPrinter : public ::testing::Test {
protected:
    void SetUp() override;

    // "socket://<host>" of the printer.
    std::string Uri() const { return "socket://" + emulator_->Host(); }
    // The journal entries recorded so far (from the first, or from seq).
    std::vector<kyvemu::EmulatorJournalEntry> Journal(uint64_t from = 0);
    // Entries of a kind ("command", "data", "status").
    std::vector<kyvemu::EmulatorJournalEntry> JournalOf(const std::string& kind, uint64_t from = 0);
    // The command texts answered, in order.
    std::vector<std::string> Commands(uint64_t from = 0);
    uint64_t NextSeq();
    // Sends a control request (JSON), failing the test when it is refused.
    void Control(const std::string& json);

    TempMachineRoot root_;
    // Further arguments of the emulator, set before SetUp.
    std::vector<std::string> extraArgs_;
    std::unique_ptr<kyvemu::EmulatorProcess> emulator_;
    kyvemu::EmulatorControl control_;
};

} // namespace kyvtest
