/*
 * Starts an emulator process on a loopback address derived from the process id, then connects the
 * control channel through which tests steer the printer and read its journal. SetUp has to succeed
 * first, because the other methods here send their requests over that channel. Commands builds on
 * JournalOf, which filters what Journal fetches.
 */
#include "EmulatedPrinter.h"

#include <atomic>
#include <unistd.h>

namespace kyvtest {

namespace {

// 127.<251..254>.<pid>.<attempt>: apart from the addresses other test programs derive from their pid.
std::string LoopbackHost(unsigned attempt) {
    const unsigned pid = static_cast<unsigned>(::getpid());
    return "127." + std::to_string(251 + (pid >> 16) % 4) + "." + std::to_string((pid >> 8) & 0xFF) + "." +
           std::to_string(1 + ((pid & 0xFF) + attempt * 37) % 254);
}

} // namespace

void EmulatedPrinter::SetUp() {
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        kyvemu::EmulatorProcessOptions options;
        options.listen = LoopbackHost(attempt) + ":9100";
        options.extraArgs = extraArgs_;
        emulator_ = std::make_unique<kyvemu::EmulatorProcess>(options);
        if (emulator_->Start()) {
            break;
        }
        // Leaves the pointer null after eight failed attempts, which is what the assertion below
        // tests.
        emulator_.reset();
    }
    ASSERT_TRUE(emulator_ != nullptr) << "no loopback address for the printer";
    ASSERT_TRUE(control_.Connect(emulator_->ControlPath())) << control_.LastError();
}

std::vector<kyvemu::EmulatorJournalEntry> EmulatedPrinter::Journal(uint64_t from) {
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    EXPECT_TRUE(control_.Journal(&entries, from)) << control_.LastError();
    return entries;
}

std::vector<kyvemu::EmulatorJournalEntry> EmulatedPrinter::JournalOf(const std::string& kind, uint64_t from) {
    std::vector<kyvemu::EmulatorJournalEntry> found;
    for (auto& entry : Journal(from)) {
        if (entry.kind == kind) {
            found.push_back(entry);
        }
    }
    return found;
}

std::vector<std::string> EmulatedPrinter::Commands(uint64_t from) {
    std::vector<std::string> texts;
    for (const auto& entry : JournalOf("command", from)) {
        texts.push_back(entry.text);
    }
    return texts;
}

// Reads the journal from its start just to learn the next number. Passed later as from, it hides
// the entries recorded before this call.
uint64_t EmulatedPrinter::NextSeq() {
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    uint64_t next = 0;
    EXPECT_TRUE(control_.Journal(&entries, 0, &next));
    return next;
}

void EmulatedPrinter::Control(const std::string& json) {
    std::string answer;
    ASSERT_TRUE(control_.Request(json, &answer)) << json << ": " << control_.LastError();
}

} // namespace kyvtest
