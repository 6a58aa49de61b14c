// A job printed through the spooler to a supervised printer: the delivery program speaks the language-monitor
// flow to the printer's broker around the job, and the job reaches the printer whole; a job the centre refuses
// fails; without a centre the job still prints.
#include "../SdkFlow/FlowBrokerFixture.h"
#include "PrintLogCapture.h"

#include <chrono>

using quillontest::ElapsedMs;

namespace {

namespace spl = platform::spooler;

class QuillonDeliveryMonitor : public flowtest::FlowBrokerFixture {
protected:
    void SetUp() override {
        FlowBrokerFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // What the centre service stores for a printer it supervises: the bidi attribute and the printer ID.
        ASSERT_EQ(spl::ChangePrinterAttributes(kPrinter, spl::kAttributeEnableBidi, 0), platform::kErrorSuccess);
        spl::PrinterDataValue id;
        id.key = "DsUser";
        id.name = "PrinterID";
        id.type = 1;
        for (const char* c = flowtest::kPrinterId; *c != '\0'; ++c) {
            id.data.push_back(static_cast<uint8_t>(*c));
            id.data.push_back(0);
        }
        id.data.push_back(0);
        id.data.push_back(0);
        ASSERT_EQ(spl::SetPrinterDataValue(kPrinter, id), platform::kErrorSuccess);
    }

    // A card job stream: a command, the job's tags around a binary payload, a closing command.
    std::vector<uint8_t> JobStream() {
        payload_.clear();
        for (int i = 0; i < 3000; ++i) {
            payload_.push_back(static_cast<char>('A' + i % 23));
        }
        const std::string text = "\x1b"
                                 "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=3000>" +
                                 payload_ +
                                 "</BINARY></DUVO></DOC><END>\x1b"
                                 "Echo;done\r";
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // Submits the job and waits for its delivery to end; the final record.
    spl::JobRecord Print(uint32_t* jobId, int timeoutMs = 30000) {
        spl::JobRecord record;
        EXPECT_EQ(spl::SubmitRawJob(kPrinter, "card.prn", JobStream(), jobId), platform::kErrorSuccess);
        quillontest::WaitUntil(
            [&] {
                return spl::GetJobRecord(*jobId, &record) == platform::kErrorSuccess &&
                       (record.state == spl::JobState::Printed || record.state == spl::JobState::Error);
            },
            timeoutMs);
        quillontest::WaitUntil([&] { return !spl::IsDeliveryRunning(kPrinter); }, 5000);
        return record;
    }

    bool PrinterGotTheJob() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        control_.Journal(&entries);
        for (const auto& entry : entries) {
            if (entry.kind == "job" && entry.bytes.find(payload_) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The job's end is on the spooler's record once the delivery has written it; the printer journals it when
    // it has read it, which on a busy machine can come a little later.
    bool PrinterGetsTheJob() {
        return quillontest::WaitUntil([&] { return PrinterGotTheJob(); }, 10000);
    }

    quillontest::ScopedEnv delivery_{spl::kDeliveryProgramVariable, kyvtest::BinDir() + "/kyvdeliver"};
    std::string payload_;
};

TEST_F(QuillonDeliveryMonitor, SupervisedJobIsFramedByLanguageMonitorRequests) {
    uint32_t job = 0;
    const spl::JobRecord record = Print(&job);
    EXPECT_EQ(record.state, spl::JobState::Printed) << record.message << quillontest::Dump(logger_);
    EXPECT_TRUE(PrinterGetsTheJob());
    std::vector<int> flags;
    for (const auto& call : status_.Checks()) {
        flags.push_back(call.flag);
        EXPECT_EQ(call.jobId, job);
    }
    // Opening, card start before the data; card end, document end and job end after it.
    EXPECT_EQ(flags, (std::vector<int>{quillon::kCheckFlagOpeningConnectivity, -1, quillon::kCheckFlagSe,
                                       quillon::kCheckFlagEndDoc, quillon::kCheckFlagEnd}));
    const auto lines = flowtest::JobLines(kPrinter, job);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "Spooler Open Session Request              >");
    EXPECT_EQ(lines.back(), "Spooler Close Session Result              >Pass");
    EXPECT_EQ(PrinterSession(), 0);
}

TEST_F(QuillonDeliveryMonitor, JobRefusedByTheCentreFailsWithoutReachingThePrinter) {
    status_.Answer(0);
    uint32_t job = 0;
    const spl::JobRecord record = Print(&job);
    EXPECT_EQ(record.state, spl::JobState::Error);
    EXPECT_NE(record.message.find("centre service refused"), std::string::npos) << record.message;
    EXPECT_FALSE(PrinterGotTheJob());
    EXPECT_EQ(PrinterSession(), 0);
}

TEST_F(QuillonDeliveryMonitor, WithoutSupervisingCentreTheJobStillPrints) {
    broker_.reset();
    const auto started = std::chrono::steady_clock::now();
    uint32_t job = 0;
    const spl::JobRecord record = Print(&job, 20000);
    EXPECT_EQ(record.state, spl::JobState::Printed) << record.message;
    EXPECT_TRUE(PrinterGetsTheJob());
    EXPECT_LT(ElapsedMs(started), 10000);
}

} // namespace
