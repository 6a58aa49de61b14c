// The centre service with the data it ships beside its program, as the run script starts it: the settings
// file with its connectors description, the model folder of its driver (settings and ribbon list) and the
// message file. A ribbon change on the printer brings the driver's ribbon setting in line through the
// settings library, and an alert of a job is written to the print log with its text.
#include "LineChild.h"
#include "NotificationClient.h"

#include "Setting/KyvSettingLibrary.h"
#include "Utility/TextUtility.h"
#include "process_support/CentreProcess.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"

#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace spl = platform::spooler;
using quillontest::WaitUntil;

// The driver's "GRibbonType" as the settings library reads it with the shipped description and model.
std::string DriverRibbon(const std::string& printer) {
    quillon::KyvSettingLibrary library;
    void* handle = library.Create("DRV,RW", utility::ToWideString(printer), u"Duvo",
                                  utility::ToWideString(kyvtest::BinDir() + "/Models/"));
    if (handle == nullptr) {
        return "<no handle>";
    }
    library.SelectReader(handle, "DRV");
    std::string value;
    if (!library.Pull(handle) || !library.GetValue(handle, "GRibbonType", &value)) {
        value = "<no value>";
    }
    library.Delete(handle);
    return value;
}

bool PrintLogHas(const std::string& path, const std::string& text) {
    for (const std::string& line : quillontest::ReadLines(path)) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(CentreShippedData, RibbonChangesReachTheDriverAndAlertsAreLoggedWithTheirText) {
    kyvtest::TempMachineRoot root;
    quillontest::ScopedEnv delivery(spl::kDeliveryProgramVariable, kyvtest::BinDir() + "/kyvdeliver");
    centretest::EmulatedPrinter printer("Shipped Duvo");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    ASSERT_TRUE(printer.Control().SetReply("Rrt;type", "5")); // the KO ribbon
    const std::string printLog = root.Path() + "/printlog/Prnlog.log";
    centretest::CentreService::EnableDebugLog();
    centretest::CentreService centre(
        {{"PrintLogIsRelativeOutputdir", "false"}, {"PrintLogOutputdir", root.Path() + "/printlog"}});
    centre.LinkShippedData();
    ASSERT_TRUE(centre.Start());
    ASSERT_FALSE(centre.WaitForSupervision(printer.Name(), 30000).empty()) << centre.DebugLog();

    // The take-over's ribbon check sets the driver to the printer's ribbon; a ribbon changed later (the
    // printer's ribbon-changed bit, byte 6 bit 0x02) does so again.
    EXPECT_TRUE(WaitUntil([&] { return DriverRibbon(printer.Name()) == "KO"; }, 30000))
        << DriverRibbon(printer.Name()) << "\n"
        << centre.DebugLog();
    ASSERT_TRUE(printer.Control().SetReply("Rrt;type", "4")); // the YMCKO ribbon
    ASSERT_TRUE(printer.Control().SetRawByte(6, 0x02));
    EXPECT_TRUE(WaitUntil([&] { return DriverRibbon(printer.Name()) == "YMCKO"; }, 30000))
        << DriverRibbon(printer.Name()) << "\n"
        << centre.DebugLog();
    ASSERT_TRUE(printer.Control().SetRawByte(6, 0x00));

    // A job started with the cover open: the alert reaches the kind-2026 client, and its print-log line
    // carries the message file's text; closing the cover lets the job through.
    std::unique_ptr<centretest::LineChild> messages = centretest::ConnectNotificationClient(centre, 2026);
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", true));
    const std::string text = "\x1b"
                             "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=4>card</BINARY></DUVO>"
                             "</DOC><END>";
    uint32_t job = 0;
    ASSERT_EQ(spl::SubmitRawJob(printer.Name(), "card.prn", std::vector<uint8_t>(text.begin(), text.end()), &job),
              platform::kErrorSuccess);
    EXPECT_NE(messages->Take("\"actionId\": 2", 30000), "") << messages->Transcript() << centre.DebugLog();
    EXPECT_TRUE(WaitUntil(
        [&] { return PrintLogHas(printLog, ">Notification sent: The cover is open. Close the cover.>"); }, 10000))
        << quillontest::ReadFile(printLog);
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", false));
    std::string jobMessage;
    EXPECT_TRUE(centretest::WaitJobPrinted(job, printer.Name(), 60000, &jobMessage)) << jobMessage;
    EXPECT_EQ(centre.Stop(), 0);
}
