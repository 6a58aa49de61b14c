// The centre service in the console with an emulated spooler printer: what the printer's state machine
// tells the notification clients and the broker's flows. Opening the cover outside a job sends the kind-2026
// clients the state record (628 bytes, action 1) and the kind-5 clients nothing new; closing it sends the next
// one. A printer switched off goes offline ("Local\OFFLINE" + ID signalled) and comes back when switched on.
// During a job printed through the spooler a ribbon end raises the Retry/Cancel alert; the user's Retry,
// given by another program through "Global\SMB3" + ID, sends the printer's retry command and the job goes on.
#include "centrepipes/NotificationRecords.h"
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"
#include "tests/TestSupport.h"

#include "platform/Event.h"
#include "platform/PipeClient.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <unistd.h>

using quillontest::WaitUntil;

namespace {

// A notification client of one kind, as the centre user interface connects.
class NotificationClient {
public:
    NotificationClient(const std::string& pipe, int32_t kind) : kind_(kind) {
        WaitUntil([&] { return (pipe_ = platform::PipeClient::Open(pipe, 500)) != nullptr; }, 5000);
        if (pipe_) {
            pipe_->SetReadMode(platform::PipeReadMode::Message);
            const uint8_t value[4] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8), 0, 0};
            size_t moved = 0;
            pipe_->Write(value, 4, &moved, 2000);
        }
    }
    bool Connected() const { return pipe_ != nullptr; }
    // The next record within timeoutMs (acknowledged for kind 2026); empty on time-out.
    std::vector<uint8_t> Next(uint32_t timeoutMs) {
        std::vector<uint8_t> record(1024);
        size_t moved = 0;
        if (!pipe_ || !pipe_->Read(record.data(), record.size(), &moved, timeoutMs)) {
            return {};
        }
        record.resize(moved);
        if (kind_ == centrepipes::kClientKindPrinterMessages) {
            const uint8_t ack[4] = {1, 0, 0, 0};
            pipe_->Write(ack, 4, &moved, 2000);
        }
        return record;
    }
    // The next state record (action 1) whose message ID is messageId, within timeoutMs.
    bool WaitForState(int32_t messageId, int timeoutMs, centrepipes::PMNotification* found) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            const std::vector<uint8_t> record = Next(500);
            centrepipes::PMNotification decoded;
            if (!record.empty() && centrepipes::PMNotification::Decode(record, &decoded) && decoded.actionId == 1) {
                sizes.push_back(record.size());
                if (decoded.messageID == messageId) {
                    *found = decoded;
                    return true;
                }
            }
        }
        return false;
    }
    std::vector<size_t> sizes;

private:
    int32_t kind_;
    std::unique_ptr<platform::PipeClient> pipe_;
};

class QuillonCentreStatus : public ::testing::Test {
protected:
    void SetUp() override {
        printer_ = std::make_unique<centretest::EmulatedPrinter>("Duvo Status");
        ASSERT_TRUE(printer_->Ok()) << printer_->Error();
        service_ = std::make_unique<centretest::CentreService>();
        ASSERT_TRUE(service_->Start());
        id_ = service_->WaitForSupervision(printer_->Name(), 15000);
        ASSERT_FALSE(id_.empty());
    }
    void TearDown() override {
        if (service_) {
            EXPECT_EQ(service_->Stop(20000), 0);
        }
        service_.reset();
        printer_.reset();
    }
    bool EventSignalled(const std::string& prefix) {
        auto event = platform::Event::Open(prefix + id_);
        return event && event->IsSignalled();
    }

    kyvtest::TempMachineRoot root_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> service_;
    std::string id_;
};

TEST_F(QuillonCentreStatus, CoverOpenAndCloseReachTheMessageClientsOnly) {
    NotificationClient messages(service_->NotificationPipe(), centrepipes::kClientKindPrinterMessages);
    NotificationClient supervision(service_->NotificationPipe(), centrepipes::kClientKindSupervision);
    ASSERT_TRUE(messages.Connected() && supervision.Connected());
    centrepipes::PMNotification state;
    // A new client is sent the current state: ready (code 37).
    ASSERT_TRUE(messages.WaitForState(203, 15000, &state));
    while (!supervision.Next(1500).empty()) {
        // the supervision record(s) of the printer for the new client
    }

    ASSERT_TRUE(printer_->Control().SetFlag("cover_open", true));
    ASSERT_TRUE(messages.WaitForState(233, 10000, &state)); // code 20: cover open
    EXPECT_EQ(state.criticityLevel, 15);
    EXPECT_EQ(centrepipes::PMNotification::SizeForAction(1), 628u);
    EXPECT_EQ(messages.sizes.back(), 628u);
    EXPECT_EQ(std::string(state.printerID.begin(), state.printerID.end()), id_);
    EXPECT_EQ(state.printerName, u"Duvo Status");
    ASSERT_TRUE(printer_->Control().SetFlag("cover_open", false));
    ASSERT_TRUE(messages.WaitForState(203, 10000, &state));
    EXPECT_EQ(state.criticityLevel, 10);
    EXPECT_TRUE(supervision.Next(500).empty()) << "the state is not the supervision clients' business";
}

TEST_F(QuillonCentreStatus, ASwitchedOffPrinterGoesOfflineAndComesBack) {
    ASSERT_TRUE(
        WaitUntil([&] { return !EventSignalled("Local\\OFFLINE") && !EventSignalled("Local\\SUPENABLED"); }, 15000));
    ASSERT_TRUE(printer_->Control().SetPower(false));
    EXPECT_TRUE(WaitUntil([&] { return EventSignalled("Local\\OFFLINE"); }, 15000));
    EXPECT_FALSE(EventSignalled("Local\\SUPENABLED")) << "still supervised, only not initialised";
    ASSERT_TRUE(printer_->Control().SetPower(true));
    EXPECT_TRUE(WaitUntil([&] { return !EventSignalled("Local\\OFFLINE"); }, 15000));
    EXPECT_TRUE(centretest::CentreService::IsSupervised(id_));
}

TEST(QuillonCentreJob, RibbonEndDuringAJobIsRetriedThroughTheButtonEvent) {
    namespace spl = platform::spooler;
    kyvtest::TempMachineRoot root;
    const std::string buttonWatch = kyvtest::BinDir() + "/ButtonWatch";
    const std::string delivery = kyvtest::BinDir() + "/kyvdeliver";
    if (access(buttonWatch.c_str(), X_OK) != 0 || access(delivery.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "ButtonWatch or kyvdeliver is not built";
    }
    quillontest::ScopedEnv deliveryProgram(spl::kDeliveryProgramVariable, delivery);
    centretest::EmulatedPrinter printer("Duvo Ribbon Job");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    const std::string printLogFolder = root.Path() + "/printlog";
    centretest::CentreService::EnableDebugLog();
    centretest::CentreService centre({{"PrintLogIsRelativeOutputdir", "false"}, {"PrintLogOutputdir", printLogFolder}});
    ASSERT_TRUE(centre.Start());
    const std::string id = centre.WaitForSupervision(printer.Name(), 30000);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(WaitUntil(
        [&] {
            auto offline = platform::Event::Open("Local\\OFFLINE" + id);
            return offline && !offline->IsSignalled();
        },
        20000));
    auto client =
        std::make_unique<NotificationClient>(centre.NotificationPipe(), centrepipes::kClientKindPrinterMessages);
    NotificationClient& messages = *client;
    ASSERT_TRUE(messages.Connected());

    ASSERT_TRUE(printer.Control().SetFlag("ribbon_ended_error", true));
    const std::string text = "\x1b"
                             "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=4>card</BINARY></DUVO></DOC>"
                             "<END>\x1b"
                             "Echo;done\r";
    uint32_t job = 0;
    ASSERT_EQ(spl::SubmitRawJob(printer.Name(), "ribbon.prn", std::vector<uint8_t>(text.begin(), text.end()), &job),
              platform::kErrorSuccess);

    // The alert of the ribbon end: 668 bytes, action 2, Retry (19) and Cancel (16). (A printer-busy alert may
    // come first while the printer's first printer events still hold it.)
    centrepipes::PMNotification alert;
    bool alerted = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!alerted && std::chrono::steady_clock::now() < end) {
        const std::vector<uint8_t> record = messages.Next(500);
        alerted = record.size() == 668 && centrepipes::PMNotification::Decode(record, &alert) && alert.actionId == 2 &&
                  alert.values[0] == 221;
    }
    ASSERT_TRUE(alerted);
    EXPECT_EQ(alert.values[0], 221);
    EXPECT_EQ(alert.values[2], 19);
    EXPECT_EQ(alert.values[3], 16);
    ASSERT_EQ(kyvtest::RunProgram(buttonWatch, {"19", id}, 5000), 0);
    // The client keeps taking (and acknowledging) records, as the user interface does, while the service
    // withdraws the alert and sends the printer's retry command.
    bool retried = false;
    bool withdrawn = false;
    const auto retryEnd = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!(retried && withdrawn) && std::chrono::steady_clock::now() < retryEnd) {
        centrepipes::PMNotification next;
        const std::vector<uint8_t> record = messages.Next(200);
        withdrawn = withdrawn || (centrepipes::PMNotification::Decode(record, &next) && next.actionId == 3);
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        ASSERT_TRUE(printer.Control().Journal(&entries));
        for (const auto& entry : entries) {
            retried = retried || entry.text == "Sls";
        }
    }
    EXPECT_TRUE(withdrawn);
    ASSERT_TRUE(retried) << centre.DebugLog();
    client.reset(); // the user interface goes away: nobody holds up the service's later records
    ASSERT_TRUE(printer.Control().SetFlag("ribbon_ended_error", false));

    std::string jobMessage;
    EXPECT_TRUE(centretest::WaitJobPrinted(job, printer.Name(), 60000, &jobMessage)) << jobMessage;

    std::string log;
    for (const std::string& line : quillontest::ReadLines(printLogFolder + "/Prnlog.log")) {
        if (line.find(">Duvo Ribbon Job>") != std::string::npos &&
            line.find(">" + std::to_string(job) + ">") != std::string::npos) {
            log += line + "\n";
        }
    }
    EXPECT_NE(log.find("Notification sent: "), std::string::npos) << log;
    EXPECT_NE(log.find("Notification action: (Manual) Retry  job>"), std::string::npos) << log;
    EXPECT_EQ(centre.Stop(20000), 0);
}

} // namespace
