// A job printed through the spooler to a printer the running centre service supervises: the delivery's
// language monitor reaches the centre's broker, the centre writes the job's steps to its print log in order,
// the printer gets the job whole, and a card costs the status readings its steps ask for and no other.
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"
#include "../TestSupport.h"

#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"
#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"
#include "printerdata/PrinterDataConstants.h"
#include "Utility/TextUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <utility>

namespace {

namespace spl = platform::spooler;

// The suite's driver renders pictures with its filter, as installed.
void RenderWithTheFilter() {
    spl::DriverRecord driver;
    ASSERT_EQ(spl::GetDriverRecord(centretest::kSuiteDriver, &driver), platform::kErrorSuccess);
    driver.filter = kyvtest::BinDir() + "/DriverBench";
    driver.filterArguments = {"-filter"};
    ASSERT_EQ(spl::AddDriverRecord(driver, true), platform::kErrorSuccess);
}

// The print-log messages of one job, "message>status", in file order.
std::vector<std::string> CentreJobLines(const std::string& path, const std::string& printer, uint32_t jobId) {
    std::vector<std::string> messages;
    for (const std::string& line : quillontest::ReadLines(path)) {
        const std::vector<std::string> fields = quillontest::PrintLogFields(line);
        // date>time>node>pid>TEXT>printer>document>job>machine>user>STATUS>
        if (fields.size() >= 11 && fields[5] == printer && fields[7] == std::to_string(jobId)) {
            messages.push_back(fields[4] + ">" + fields[10]);
        }
    }
    return messages;
}

// A card job printed to the supervised printer with everything it sends before the data ends.
std::string CardJob(const std::string& payload) {
    return "\x1b"
           "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=" +
           std::to_string(payload.size()) + ">" + payload +
           "</BINARY></DUVO></DOC><END>\x1b"
           "Echo;done\r";
}

// A test's own machine root with the build's delivery program, an emulated printer the spooler knows and the
// centre service writing its print log into the root.
class QuillonCentreDelivery : public ::testing::Test {
protected:
    // Starts the centre on a printer of that name (pictures rendered by the suite's filter when filter) and
    // waits until it supervises the printer.
    void StartCentre(const std::string& printerName, bool filter) {
        printer_ = std::make_unique<centretest::EmulatedPrinter>(printerName);
        ASSERT_TRUE(printer_->Ok()) << printer_->Error();
        if (filter) {
            ASSERT_NO_FATAL_FAILURE(RenderWithTheFilter());
        }
        printLogFolder_ = root_.Path() + "/printlog";
        centretest::CentreService::EnableDebugLog();
        centre_ = std::make_unique<centretest::CentreService>(std::map<std::string, std::string>{
            {"PrintLogIsRelativeOutputdir", "false"}, {"PrintLogOutputdir", printLogFolder_}});
        ASSERT_TRUE(centre_->Start());
        ASSERT_FALSE(centre_->WaitForSupervision(printer_->Name(), 30000).empty()) << centre_->DebugLog();
    }

    // Waits until the centre's status manager has put the printer in PC mode.
    void WaitForPcMode() {
        ASSERT_TRUE(quillontest::WaitUntil(
            [&] { return centre_->DebugLog().find("[Set PC Mode] [pass]") != std::string::npos; }, 30000))
            << centre_->DebugLog();
    }

    kyvtest::TempMachineRoot root_;
    quillontest::ScopedEnv delivery_{spl::kDeliveryProgramVariable, kyvtest::BinDir() + "/kyvdeliver"};
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_; // ends before the printer and the root
    std::string printLogFolder_;
};

TEST_F(QuillonCentreDelivery, SupervisedJobIsReportedToTheCentreAroundItsData) {
    ASSERT_NO_FATAL_FAILURE(StartCentre("Duvo Job Centre", false));
    // The centre is ready for jobs once its status manager took the printer over.
    ASSERT_TRUE(quillontest::WaitUntil(
        [&] {
            const std::string log = centre_->DebugLog();
            return log.find("[Set PC Mode] [pass]") != std::string::npos ||
                   log.find("[Set PC Mode] [fail]") != std::string::npos;
        },
        30000))
        << centre_->DebugLog();

    std::string payload;
    for (int i = 0; i < 5000; ++i) {
        payload.push_back(static_cast<char>('a' + i % 19));
    }
    const std::string text = "\x1b"
                             "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=5000>" +
                             payload +
                             "</BINARY></DUVO></DOC><END>\x1b"
                             "Echo;done\r";
    uint32_t job = 0;
    ASSERT_EQ(spl::SubmitRawJob(printer_->Name(), "card.prn", std::vector<uint8_t>(text.begin(), text.end()), &job),
              platform::kErrorSuccess);
    std::string jobMessage;
    EXPECT_TRUE(centretest::WaitJobPrinted(job, printer_->Name(), 60000, &jobMessage)) << jobMessage;

    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(printer_->Control().Journal(&entries));
    bool whole = false;
    for (const auto& entry : entries) {
        whole = whole || (entry.kind == "job" && entry.bytes.find(payload) != std::string::npos);
    }
    EXPECT_TRUE(whole);

    const auto lines = CentreJobLines(printLogFolder_ + "/Prnlog.log", printer_->Name(), job);
    const std::vector<std::string> expected = {
        "Spooler Open Session Request              >", "Spooler Open Session Result               >Pass",
        "Spooler Duvo Checkpoint (starting) Request>", "Spooler Duvo Checkpoint (starting) Result >Pass",
        "Spooler Duvo Checkpoint (ending)   Request>", "Spooler Duvo Checkpoint (ending)   Result >Pass",
        "Spooler Duvo Checkpoint (ref.info) Request>", "Spooler Duvo Checkpoint (ref.info) Result >Pass",
        "Spooler Duvo Checkpoint (end)      Request>", "Spooler Duvo Checkpoint (end)      Result >Pass",
        "Spooler Close Session Request             >", "Spooler Close Session Result              >Pass",
    };
    // Other lines of the job (the checkpoint supervision's own) may come between these.
    size_t next = 0;
    for (const std::string& line : lines) {
        if (next < expected.size() && line == expected[next]) {
            ++next;
        }
    }
    EXPECT_EQ(next, expected.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ(centre_->Stop(), 0);
}

// Jobs queued together: the delivery ends a job's session beside the next job's preparation, and opens the
// first job's session while it prepares that job, yet the centre serves one job's session after the other,
// each whole (its opening to its closing) before the next one opens.
TEST_F(QuillonCentreDelivery, JobsQueuedTogetherAreServedOneSessionAfterTheOther) {
    ASSERT_NO_FATAL_FAILURE(StartCentre("Duvo Queue Centre", false));
    ASSERT_NO_FATAL_FAILURE(WaitForPcMode());

    std::vector<uint32_t> jobs(3);
    for (uint32_t& job : jobs) {
        const std::string text = CardJob(std::string(4000, 'q'));
        ASSERT_EQ(spl::SubmitRawJob(printer_->Name(), "card.prn", std::vector<uint8_t>(text.begin(), text.end()), &job),
                  platform::kErrorSuccess);
    }
    for (uint32_t job : jobs) {
        std::string jobMessage;
        EXPECT_TRUE(centretest::WaitJobPrinted(job, printer_->Name(), 60000, &jobMessage)) << jobMessage;
    }
    ASSERT_TRUE(quillontest::WaitUntil(
        [&] {
            const auto lines = CentreJobLines(printLogFolder_ + "/Prnlog.log", printer_->Name(), jobs.back());
            return std::find(lines.begin(), lines.end(), "Spooler Close Session Result              >Pass") !=
                   lines.end();
        },
        30000));

    // The jobs' lines in file order: "job:message".
    std::vector<std::string> lines;
    for (const std::string& line : quillontest::ReadLines(printLogFolder_ + "/Prnlog.log")) {
        for (uint32_t job : jobs) {
            if (line.find(">" + printer_->Name() + ">card.prn>" + std::to_string(job) + ">") != std::string::npos) {
                lines.push_back(std::to_string(job) + ":" + line.substr(line.find(">Spooler ") + 1, 42));
            }
        }
    }
    // Each job's twelve lines (opening, four checkpoints, closing: request and result each) come together.
    ASSERT_EQ(lines.size(), 12 * jobs.size())
        << ::testing::PrintToString(lines)
        << ::testing::PrintToString(quillontest::ReadLines(printLogFolder_ + "/Prnlog.log"));
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string job = std::to_string(jobs[i / 12]) + ":";
        EXPECT_EQ(lines[i].compare(0, job.size(), job), 0) << i << ": " << ::testing::PrintToString(lines);
    }
    EXPECT_NE(lines[0].find("Spooler Open Session Request"), std::string::npos);
    EXPECT_NE(lines.back().find("Spooler Close Session Result"), std::string::npos);
    EXPECT_EQ(centre_->Stop(), 0);
}

// The remaining ribbon and the cleaning counters the centre published stay the printer's after each card, also
// when the job's stream frees the printer's session with its last card before the job's own readers run. The
// printer's other ribbon items, its capacity among them, are published as read at the start.
TEST_F(QuillonCentreDelivery, TheRemainingRibbonIsPublishedAfterEachCard) {
    ASSERT_NO_FATAL_FAILURE(StartCentre("Duvo Ribbon Centre", true));
    std::vector<std::string> ribbon;
    ASSERT_TRUE(quillontest::WaitUntil(
        [&] {
            ribbon = quillontest::PublishedItems(printer_->Name(), printerdata::kGroupRibbon, 9);
            return ribbon.size() == 9 && ribbon[3] == "87" && ribbon[4] != "<none>" && !ribbon[4].empty();
        },
        60000))
        << ::testing::PrintToString(ribbon) << centre_->DebugLog();
    // Item 3, the type, is the one the ribbon list gives the printer's ribbon; the others are the printer's.
    ribbon[2] = "*";
    EXPECT_EQ(ribbon, (std::vector<std::string>{"1", "R5F008E1", "*", "87", "250", "M3A0", "RS0000123456", "K7X01",
                                                "YMCKO colour ribbon"}));
    const std::vector<std::string> before = quillontest::PublishedItems(printer_->Name(), printerdata::kGroupRibbon, 9);

    // A job stream written as it stands, and a picture that the driver's filter renders into the stream.
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "a picture" : "a job stream");
        uint32_t job = 0;
        if (picture) {
            std::vector<uint8_t> devMode;
            ASSERT_EQ(spl::GetGlobalDevMode(printer_->Name(), &devMode), platform::kErrorSuccess);
            std::ifstream file(kyvtest::BinDir() + "/Samples/card.bmp", std::ios::binary);
            spl::PageImage page{std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {})};
            ASSERT_FALSE(page.bytes.empty());
            ASSERT_EQ(spl::SubmitPageJob(printer_->Name(), "card", devMode, {page}, &job), platform::kErrorSuccess);
        } else {
            const std::string text = CardJob(std::string(2000, 'c'));
            ASSERT_EQ(
                spl::SubmitRawJob(printer_->Name(), "card.prn", std::vector<uint8_t>(text.begin(), text.end()), &job),
                platform::kErrorSuccess);
        }
        std::string jobMessage;
        ASSERT_TRUE(centretest::WaitJobPrinted(job, printer_->Name(), 60000, &jobMessage)) << jobMessage;
        // The job's readers are done once the centre closed its session.
        ASSERT_TRUE(quillontest::WaitUntil(
            [&] {
                const auto lines = CentreJobLines(printLogFolder_ + "/Prnlog.log", printer_->Name(), job);
                return std::find(lines.begin(), lines.end(), "Spooler Close Session Result              >Pass") !=
                       lines.end();
            },
            30000));
        EXPECT_EQ(quillontest::PublishedItems(printer_->Name(), printerdata::kGroupRibbon, 9), before)
            << centre_->DebugLog();
        // The job reads the cleaning counters too: the printer's, never the failure value "/".
        const std::vector<std::string> cleaning =
            quillontest::PublishedItems(printer_->Name(), printerdata::kGroupCleaning, 5);
        ASSERT_EQ(cleaning.size(), 5u);
        EXPECT_EQ(cleaning[0], "1250");
        EXPECT_EQ(std::count(cleaning.begin(), cleaning.end(), "/"), 0) << ::testing::PrintToString(cleaning);
    }
    EXPECT_EQ(centre_->Stop(), 0);
}

// The status readings of one card rendered by the driver's filter and delivered through the spooler, counted
// at the printer: its stream frees the printer's session with the card, so the steps read the status as
// follows, and a reading more (or one less) shows here whatever the machine's speed:
//   before the card's bytes: the opening 5 (the connectivity check's, the current session before the session
//   is taken, the reading before the ribbon refresh, and the owner checks of the progress command's write
//   and read), the card start 2 (the wait for the printer to have the data, the check);
//   after them: the end of side 2 (the same two), the end of document 2 (the wait, the reading before the
//   refresh, which reads nothing more once the job's session is gone), the end 1 (the wait), the closing 2.
// The supervision's own polling is spaced far apart and the readings at their shipped spacing, so that a
// reading served from the cache stays one.
TEST_F(QuillonCentreDelivery, OneCardMakesTheStatusReadingsOfItsStepsAndNoOther) {
    for (const auto& value : {std::make_pair("SMTVP", 600000u), std::make_pair("SRMMTVP", 100u),
                              std::make_pair("SMTVPCPSS", 100u), std::make_pair("SMTVPCPSE", 500u)}) {
        ASSERT_EQ(platform::registry::SetDword(platform::registry::Root::LocalMachine, centretest::kCentreRegPath,
                                               value.first, value.second),
                  platform::kErrorSuccess);
    }
    ASSERT_NO_FATAL_FAILURE(StartCentre("Duvo Readings Centre", true));
    ASSERT_NO_FATAL_FAILURE(WaitForPcMode());
    // The centre's readings of the printer's information after it took the printer over are done.
    printer_->WaitJournalQuiet([] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }, 60);
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    uint64_t from = 0;
    ASSERT_TRUE(printer_->Control().Journal(&entries, 0, &from, false));

    std::vector<uint8_t> devMode;
    ASSERT_EQ(spl::GetGlobalDevMode(printer_->Name(), &devMode), platform::kErrorSuccess);
    std::ifstream file(kyvtest::BinDir() + "/Samples/card.bmp", std::ios::binary);
    spl::PageImage page{std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {})};
    uint32_t job = 0;
    ASSERT_EQ(spl::SubmitPageJob(printer_->Name(), "card", devMode, {page}, &job), platform::kErrorSuccess);
    std::string jobMessage;
    ASSERT_TRUE(centretest::WaitJobPrinted(job, printer_->Name(), 60000, &jobMessage)) << jobMessage;
    ASSERT_TRUE(quillontest::WaitUntil(
        [&] {
            const auto lines = CentreJobLines(printLogFolder_ + "/Prnlog.log", printer_->Name(), job);
            return std::find(lines.begin(), lines.end(), "Spooler Close Session Result              >Pass") !=
                   lines.end();
        },
        30000));

    ASSERT_TRUE(printer_->Control().Journal(&entries, from, nullptr, false));
    int before = 0;
    int after = 0;
    bool bytes = false;
    std::string seen;
    for (const auto& entry : entries) {
        if (entry.kind == "job" && entry.complete) {
            bytes = true;
        } else if (entry.kind == "status") {
            ++(bytes ? after : before);
        }
        seen += entry.kind + (entry.text.empty() ? "" : " " + entry.text) + "; ";
    }
    EXPECT_TRUE(bytes) << seen;
    // A checkpoint's data wait reads once more each time the printer has not yet taken the data up to its sync
    // mark (a loaded machine's printer takes it later): those readings are the steps' own, each logged.
    const std::string log = centre_->DebugLog();
    int dataWaits = 0;
    for (size_t at = log.find("[Loop wait syncro"); at != std::string::npos;
         at = log.find("[Loop wait syncro", at + 1)) {
        ++dataWaits;
    }
    // The journal orders the printer's links as it serves them: a status read on the centre's link may come
    // before the last of the card's bytes are taken from the delivery's, so the end of side's first readings
    // can stand before the card. The opening's and the card start's never stand after it.
    EXPECT_EQ(before + after, 5 + 2 + 2 + 2 + 1 + 2 + dataWaits) << seen;
    EXPECT_GE(before, 5 + 2) << seen;
    EXPECT_EQ(centre_->Stop(), 0);
}

} // namespace
