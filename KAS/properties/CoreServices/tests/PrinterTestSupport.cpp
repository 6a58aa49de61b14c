/*
 * Runs an emulated printer for the fixture and queries it through its control interface, the
 * journal for received commands and the state for the session. StartPrinter comes first, as the
 * other methods dereference printer_.
 */
#include "PrinterTestSupport.h"

#include "WaitUntil.h"

#include "platform/MachineRoot.h"

namespace coreservicestest {

void EmulatedPrinterTest::StartPrinter(const std::string& name, bool bidi) {
    // A failed ASSERT leaves only this function, so a caller has to check HasFatalFailure before
    // going on.
    ASSERT_TRUE(platform::PrepareMachineRoot());
    centretest::PrinterOptions options;
    options.bidi = bidi;
    printer_ = std::make_unique<centretest::EmulatedPrinter>(name, options);
    ASSERT_TRUE(printer_->Ok()) << printer_->Error();
}

std::vector<std::string> EmulatedPrinterTest::Commands() {
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    std::vector<std::string> commands;
    // A journal that cannot be read gives an empty list, just like a printer that received
    // nothing.
    if (!printer_->Control().Journal(&entries)) {
        return commands;
    }
    for (const auto& entry : entries) {
        // The device library's own claim and session commands are not the caller's.
        bool claim = entry.text.compare(0, 5, "Pcla;") == 0 || entry.text.compare(0, 5, "Psid;") == 0;
        // For example "Psps;7" is kept, while a text starting with "Pcla;" is dropped whatever
        // follows.
        if (entry.kind == "command" && !claim) {
            commands.push_back(entry.text);
        }
    }
    return commands;
}

void EmulatedPrinterTest::ClearCommands() {
    printer_->Control().ClearJournal();
}

int EmulatedPrinterTest::PrinterSession() {
    kyvemu::EmulatorState state;
    // -1 keeps an unreadable state apart from session 0, so WaitUnclaimed does not take it for an
    // unclaimed printer.
    return printer_->Control().State(&state) ? state.session : -1;
}

bool EmulatedPrinterTest::WaitUnclaimed(int timeoutMs) {
    return kyvtest::WaitUntil([&] { return PrinterSession() == 0; }, timeoutMs);
}

} // namespace coreservicestest
