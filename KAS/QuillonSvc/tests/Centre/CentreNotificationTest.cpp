// The notification pipe of the running centre service, read by the independent Python client: a kind-5
// client learns of every printer the service starts or stops following, and a new client makes every printer
// send its state again.
#include "LineChild.h"
#include "NotificationClient.h"

#include "process_support/CentreProcess.h"
#include "process_support/SupervisionWait.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using centretest::CentreService;
using centretest::EmulatedPrinter;
using centretest::JsonField;
using centretest::LineChild;
using quillontest::WaitUntil;

namespace {

std::unique_ptr<LineChild> ConnectClient(const CentreService& centre, int kind) {
    return centretest::ConnectNotificationClient(centre, kind);
}

size_t CountFrom(const std::string& log, size_t from, const std::string& text) {
    size_t n = 0;
    for (size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

TEST(CentreNotification, KindFiveClientHearsOfEachPrinterTheServiceFollowsAndOfItsEnd) {
    kyvtest::TempMachineRoot root;
    CentreService::EnableDebugLog();
    EmulatedPrinter first("Notified First");
    EmulatedPrinter second("Notified Second");
    ASSERT_TRUE(first.Ok() && second.Ok()) << first.Error() << second.Error();
    CentreService centre;
    ASSERT_TRUE(centre.Start());
    std::unique_ptr<LineChild> client = ConnectClient(centre, 5);

    const std::string firstId = centretest::WaitSupervised(first.Name(), 15000);
    const std::string secondId = centretest::WaitSupervised(second.Name(), 15000);
    ASSERT_NE(firstId, "");
    ASSERT_NE(secondId, "");
    // One action-1 record a printer, with the printer's name and stored ID.
    for (const EmulatedPrinter* printer : {&first, &second}) {
        const std::string record = client->Take("\"printerName\": \"" + printer->Name() + "\"", 15000);
        ASSERT_NE(record, "") << client->Transcript() << centre.DebugLog();
        EXPECT_EQ(JsonField(record, "size"), "968");
        EXPECT_EQ(JsonField(record, "valid"), "true");
        EXPECT_EQ(JsonField(record, "actionId"), "1");
        EXPECT_EQ(JsonField(record, "printerPortTypeID"), "2");
        EXPECT_EQ(JsonField(record, "printerDrvTypeID"), "1");
        EXPECT_EQ(JsonField(record, "printerID"), printer == &first ? firstId : secondId);
    }

    // A printer that leaves the spooler: action 2 for it.
    ASSERT_TRUE(first.Remove());
    const std::string gone = client->Take("\"actionId\": 2", 15000);
    EXPECT_EQ(JsonField(gone, "printerName"), first.Name()) << client->Transcript();
    EXPECT_EQ(JsonField(gone, "printerID"), firstId);

    // A new client of the other kind: the printer still followed says so again.
    std::unique_ptr<LineChild> messages = ConnectClient(centre, 2026);
    const std::string again = client->Take("\"printerName\": \"" + second.Name() + "\"", 15000);
    EXPECT_EQ(JsonField(again, "actionId"), "1") << client->Transcript();
    EXPECT_EQ(client->Count("\"printerName\": \"" + first.Name() + "\""), 2u) << client->Transcript();
    EXPECT_EQ(centre.Stop(), 0);
}

// A client of kind 5 alone (as the framework service connects) gets each printer's record once, and the
// printer sends its records once for that new client: the kind-5 record it takes, the state record nobody of
// kind 2026 takes; then nothing more while nothing changes.
TEST(CentreNotification, AKindFiveClientAloneCausesOneResendAPrinter) {
    kyvtest::TempMachineRoot root;
    CentreService::EnableDebugLog();
    EmulatedPrinter printer("Resent Once");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    CentreService centre;
    ASSERT_TRUE(centre.Start());
    ASSERT_NE(centretest::WaitSupervised(printer.Name(), 15000), "");
    // Settled: taken over, its first events run and its state offered (to nobody).
    ASSERT_TRUE(WaitUntil(
        [&] { return centre.DebugLog().find("[EV2PrinterEventSupervisor] [End processing]") != std::string::npos; },
        30000))
        << centre.DebugLog();
    const std::string sent = "[LocNotSupervisor] [Send notification] [Result]";
    const size_t before = centre.DebugLog().size();
    std::unique_ptr<LineChild> client = ConnectClient(centre, 5);
    ASSERT_NE(client->Take("\"printerName\": \"" + printer.Name() + "\"", 15000), "") << client->Transcript();
    ASSERT_TRUE(WaitUntil([&] { return CountFrom(centre.DebugLog(), before, sent) >= 2; }, 10000))
        << centre.DebugLog().substr(before);
    // Six polling cycles' worth in which no further send may come.
    EXPECT_FALSE(WaitUntil([&] { return CountFrom(centre.DebugLog(), before, sent) > 2; }, 3000))
        << centre.DebugLog().substr(before);
    EXPECT_EQ(CountFrom(centre.DebugLog(), before, sent + " [1]"), 1u);
    EXPECT_EQ(CountFrom(centre.DebugLog(), before, sent + " [0]"), 1u);
    EXPECT_EQ(client->Count("\"printerName\": \"" + printer.Name() + "\""), 1u) << client->Transcript();
    EXPECT_EQ(centre.Stop(), 0);
}
