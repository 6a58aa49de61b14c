// The notification pipe of the running centre service, read by the independent Python client: a kind-5
// client learns of every printer the service starts or stops following, and a new client makes every printer
// send its state again.
#include "LineChild.h"

#include "process_support/CentreProcess.h"
#include "Centre/SupervisionWait.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"

#include "platform/NamedPipe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using centretest::CentreService;
using centretest::EmulatedPrinter;
using centretest::JsonField;
using centretest::LineChild;
using quillontest::WaitUntil;

namespace {

const std::string kClientScript = std::string(CENTRE_TESTS_SOURCE_DIR) + "/notification_client.py";

std::unique_ptr<LineChild> ConnectClient(const CentreService& centre, int kind) {
    EXPECT_TRUE(WaitUntil([&] { return platform::WaitNamedPipe(centre.NotificationPipe(), 1); }, 10000));
    std::string socketPath;
    EXPECT_TRUE(platform::PipeSocketPath(centre.NotificationPipe(), &socketPath));
    auto client = std::make_unique<LineChild>(
        "/usr/bin/python3", std::vector<std::string>{kClientScript, "--socket", socketPath, "--first", std::to_string(kind)});
    EXPECT_NE(client->Take("\"connected\"", 10000), "") << client->Transcript();
    return client;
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
