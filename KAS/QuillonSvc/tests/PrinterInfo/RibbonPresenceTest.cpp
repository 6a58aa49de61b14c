// The ribbon taken out, as the printer's status tells it: the watch of the polled statuses publishes the ribbon
// group as absent once a printer starts reporting no ribbon, and the running centre does so from its status
// polling alone (no command to the printer, no session of its own), then reads the ribbon again once one is
// fitted and the printer reports the change.
#include "PrinterInfo/RibbonPresence.h"

#include "Printer/PrinterInstance.h"
#include "TempMachineRoot.h"
#include "UnavailableSettingLibrary.h"
#include "process_support/CentreProcess.h"
#include "tests/TestSupport.h"

#include "printerstatus/PrinterStatus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillontest::WaitUntil;

class RecordingPublisher : public utility::IPrinterDataPublisher {
public:
    void Publish(int groupBit, const std::u16string& printerName,
                 const std::vector<utility::PrinterDataItem>& items) override {
        groups.push_back(groupBit);
        names.push_back(printerName);
        published.push_back(items);
    }
    std::vector<int> groups;
    std::vector<std::u16string> names;
    std::vector<std::vector<utility::PrinterDataItem>> published;
};

quillon::PrinterStatus Status(bool valid, bool noRibbon) {
    quillon::PrinterStatus status(nullptr);
    status.Clear();
    status.valid = valid ? 1 : 0;
    status.rawStatus[9] = noRibbon ? 0x01 : 0x00;
    status.rawStatus[8] = 0xFE; // the bits beside it do not count
    return status;
}

TEST(RibbonPresenceWatch, PublishesTheRibbonAbsentOnceEachTimeThePrinterStartsReportingNoRibbon) {
    quillon::UnavailableSettingLibrary settings;
    quillon::PrinterInstance printer(quillon::PrinterInfo(), u"Duvo Presence", nullptr, u"0123456789", settings,
                                     quillon::RibbonListBuilder([](const std::wstring&) { return nullptr; }));
    RecordingPublisher publisher;
    utility::RibbonPresenceWatch watch;
    const struct {
        bool valid;
        bool noRibbon;
        bool publishes;
        const char* what;
    } kSteps[] = {
        {true, false, false, "a ribbon in"},
        {true, true, true, "taken out"},
        {true, true, false, "still out"},
        {false, false, false, "a status that is not valid says nothing"},
        {true, true, false, "out as before the reading that failed"},
        {true, false, false, "fitted again: read by the ribbon refresh, not here"},
        {true, true, true, "taken out again"},
    };
    size_t expected = 0;
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(watch.Follow(nullptr, &printer, Status(step.valid, step.noRibbon), &publisher), step.publishes);
        expected += step.publishes ? 1 : 0;
        ASSERT_EQ(publisher.published.size(), expected);
    }
    // What the ribbon information reader publishes for a ribbon that is not known: present "0", the rest blank.
    ASSERT_EQ(publisher.published.back().size(), 9u);
    EXPECT_EQ(publisher.groups.back(), utility::kGroupRibbon);
    EXPECT_EQ(publisher.names.back(), u"Duvo Presence");
    for (const utility::PrinterDataItem& item : publisher.published.back()) {
        EXPECT_EQ(item.value, item.id == 1 ? u"0" : u" ") << item.id;
    }

    // A printer first seen without a ribbon is told at once; a null publisher publishes nothing.
    utility::RibbonPresenceWatch first;
    EXPECT_TRUE(first.Follow(nullptr, &printer, Status(true, true), &publisher));
    utility::RibbonPresenceWatch quiet;
    EXPECT_TRUE(quiet.Follow(nullptr, &printer, Status(true, true), nullptr));
}

// The printer's journal entries from `from` on that are not status reads ("kind text").
std::vector<std::string> CommandsSince(kyvemu::EmulatorControl& control, uint64_t from) {
    std::vector<std::string> commands;
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    if (control.Journal(&entries, from)) {
        for (const auto& entry : entries) {
            if (entry.kind != "status") {
                commands.push_back(entry.kind + " " + entry.text);
            }
        }
    }
    return commands;
}

// Waits until the printer has had `polls` status reads from `from` on.
bool WaitForPolls(kyvemu::EmulatorControl& control, uint64_t from, size_t polls, int timeoutMs) {
    return control.WaitForJournal(
        [&](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
            size_t statuses = 0;
            for (const auto& entry : entries) {
                statuses += entry.kind == "status" ? 1 : 0;
            }
            return statuses >= polls;
        },
        timeoutMs, nullptr, from);
}

// The running centre with a supervised virtual printer whose ribbon is taken out and fitted again, with the
// flags "kyvprinterctl ribbon out|in" sets: out is told by the status alone (no ribbon change), in is a ribbon
// change until the centre acknowledges it ("Prca;0").
TEST(RibbonPresenceInTheCentre, ARibbonTakenOutIsPublishedAbsentWithoutACommandAndAFittedOneIsReadAgain) {
    kyvtest::TempMachineRoot root;
    centretest::EmulatedPrinter printer("Duvo Ribbon Out");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    centretest::CentreService::EnableDebugLog();
    centretest::CentreService centre;
    ASSERT_TRUE(centre.Start());
    ASSERT_FALSE(centre.WaitForSupervision(printer.Name(), 30000).empty()) << centre.DebugLog();
    kyvemu::EmulatorControl& control = printer.Control();
    const auto ribbon = [&] { return quillontest::PublishedItems(printer.Name(), utility::kGroupRibbon, 9); };
    const auto present = [&] {
        const std::vector<std::string> items = ribbon();
        return items.size() == 9 && items[0] == "1" && items[1] == "R5F008E1";
    };
    ASSERT_TRUE(WaitUntil(present, 30000)) << ::testing::PrintToString(ribbon()) << centre.DebugLog();
    // The take-over's reads (ribbon, counters, identity) are over once five polls in a row bring nothing but
    // status reads.
    uint64_t from = 0;
    bool settled = false;
    const auto settleEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!settled && std::chrono::steady_clock::now() < settleEnd) {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        ASSERT_TRUE(control.Journal(&entries, from, &from));
        ASSERT_TRUE(WaitForPolls(control, from, 5, 30000));
        settled = CommandsSince(control, from).empty();
    }
    ASSERT_TRUE(settled) << ::testing::PrintToString(CommandsSince(control, from));

    ASSERT_TRUE(control.SetFlags({{"no_ribbon", true}}));
    EXPECT_TRUE(WaitUntil(
        [&] { return ribbon() == std::vector<std::string>{"0", " ", " ", " ", " ", " ", " ", " ", " "}; }, 30000))
        << ::testing::PrintToString(ribbon()) << centre.DebugLog();
    // Some more polls with the ribbon out: still nothing but status reads, and the group stays absent.
    ASSERT_TRUE(WaitForPolls(control, from, 10, 30000));
    EXPECT_EQ(CommandsSince(control, from), std::vector<std::string>{}) << "a ribbon taken out is not read";
    EXPECT_EQ(ribbon().at(0), "0");

    ASSERT_TRUE(control.SetFlags({{"no_ribbon", false}, {"ribbon_changed", true}}));
    EXPECT_TRUE(WaitUntil(present, 30000)) << ::testing::PrintToString(ribbon()) << centre.DebugLog();
    kyvemu::EmulatorState state;
    EXPECT_TRUE(WaitUntil([&] { return control.State(&state) && !state.Flag("ribbon_changed"); }, 30000))
        << "the ribbon change acknowledged";
    EXPECT_EQ(centre.Stop(), 0);
}

} // namespace
