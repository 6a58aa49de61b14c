// The supervision switches against a running centre service (the program in the console, with a spooler
// printer on an emulator): SetUpdateCheck turns its software-update check on and off over the update-control
// pipe, SetPrinterWatch turns the supervision of one printer on and off through the spooler's bidi attribute,
// ButtonWatch answers an alert that holds a print job's checkpoint.
#include "ToolRunner.h"

#include "process_support/CentreProcess.h"
#include "process_support/SupervisionWait.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "centrepipes/LittleEndian.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using centretest::CentreService;
using centretest::EmulatedPrinter;
using kyvtest::WaitUntil;
using tooltest::RunTool;
using tooltest::ToolResult;

namespace reg = platform::registry;

namespace {

// What the update check publishes under "AppRegPath" of the sample settings file.
constexpr const char* kUpdateStatusKey = "Software\\Kyvern Duvo Printer\\KyvQLS\\ChkSwUpd";

uint32_t UpdateValue(const char* name) {
    uint32_t value = 0xFFFFFFFF;
    reg::GetDword(reg::Root::LocalMachine, kUpdateStatusKey, name, &value);
    return value;
}

uint32_t BidiAttribute(const std::string& printer) {
    platform::spooler::PrinterRecord record;
    EXPECT_EQ(platform::spooler::GetPrinterRecord(printer, &record), platform::kErrorSuccess);
    return record.attributes & platform::spooler::kAttributeEnableBidi;
}

void PutLe32(std::vector<uint8_t>* out, uint32_t v) {
    const auto bytes = centrepipes::Le32Bytes(static_cast<int32_t>(v));
    out->insert(out->end(), bytes.begin(), bytes.end());
}

uint32_t GetLe32(const uint8_t* in) {
    return centrepipes::ReadLe32(in, 0);
}

// A user interface's kind-2026 connection: acknowledges every record and keeps them.
class MessageClient {
public:
    explicit MessageClient(const std::string& pipe) {
        WaitUntil(
            [&] {
                client_ = platform::PipeClient::Open(pipe, 1000);
                return client_ != nullptr;
            },
            10000);
        if (!client_) {
            return;
        }
        client_->SetReadMode(platform::PipeReadMode::Message);
        std::vector<uint8_t> kind;
        PutLe32(&kind, 2026);
        size_t moved = 0;
        client_->Write(kind.data(), kind.size(), &moved, 2000);
        thread_ = std::thread([this] {
            std::vector<uint8_t> record(1024);
            size_t got = 0;
            while (client_->Read(record.data(), record.size(), &got)) {
                {
                    std::lock_guard<std::mutex> guard(mutex_);
                    records_.emplace_back(record.begin(), record.begin() + static_cast<long>(got));
                }
                const uint8_t ack[4] = {1, 0, 0, 0};
                size_t put = 0;
                client_->Write(ack, sizeof ack, &put, 2000);
            }
        });
    }
    ~MessageClient() {
        if (client_) {
            client_->Close();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool Ok() const { return client_ != nullptr; }
    // The first record of the action received so far (empty when none).
    std::vector<uint8_t> Record(uint32_t action) {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const auto& record : records_) {
            if (record.size() >= 4 && GetLe32(record.data()) == action) {
                return record;
            }
        }
        return {};
    }

private:
    std::unique_ptr<platform::PipeClient> client_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> records_;
};

} // namespace

TEST(CentreSwitches, ButtonWatchAnswersTheAlertThatHoldsAPrintCheckpoint) {
    kyvtest::TempMachineRoot root;
    CentreService::EnableDebugLog();
    EmulatedPrinter printer("Alerting Printer");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    CentreService centre;
    ASSERT_TRUE(centre.Start());
    const std::string id = centretest::WaitSupervised(printer.Name(), 15000);
    ASSERT_NE(id, "") << centre.DebugLog();
    MessageClient ui(centre.NotificationPipe());
    ASSERT_TRUE(ui.Ok());
    // Checkpoints are only checked while the printer is under active supervision (until then they pass).
    std::unique_ptr<platform::Event> notSupervised;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!notSupervised) {
                notSupervised = platform::Event::Open("Local\\SUPENABLED" + id);
            }
            return notSupervised && !notSupervised->IsSignalled();
        },
        15000))
        << centre.DebugLog();
    // A job asks for magnetic encoding on a printer without an encoder: the start-of-encoding checkpoint
    // raises an alert with buttons and waits for the user's answer.
    ASSERT_TRUE(printer.Control().SetFlag("mag_encoder", false));
    std::unique_ptr<platform::PipeClient> monitor;
    ASSERT_TRUE(WaitUntil(
        [&] {
            monitor = platform::PipeClient::Open(CentreService::BrokerPipe(id), 3000);
            return monitor != nullptr;
        },
        5000));
    monitor->SetReadMode(platform::PipeReadMode::Message);
    std::vector<uint8_t> flow;
    PutLe32(&flow, 1);
    std::vector<uint8_t> checkpoint;
    for (uint32_t field : {2u, 4u, 0u, 0u, 0u, 0u}) { // checkpoint, StartMAG, session, reserved, job, result
        PutLe32(&checkpoint, field);
    }
    size_t moved = 0;
    ASSERT_TRUE(monitor->Write(flow.data(), flow.size(), &moved, 2000));
    ASSERT_TRUE(monitor->Write(checkpoint.data(), checkpoint.size(), &moved, 2000));

    ASSERT_TRUE(WaitUntil([&] { return !ui.Record(2).empty(); }, 15000)) << centre.DebugLog();
    const std::vector<uint8_t> alert = ui.Record(2);
    ASSERT_EQ(alert.size(), 668u);
    const uint32_t retry = GetLe32(&alert[116]);  // buttonID2
    const uint32_t cancel = GetLe32(&alert[120]); // buttonID3
    EXPECT_EQ(retry, 19u);
    EXPECT_EQ(cancel, 16u);

    // A code that names no button changes nothing: the checkpoint still waits.
    RunTool("ButtonWatch", {"14", id});
    uint8_t answer[24] = {};
    EXPECT_FALSE(monitor->Read(answer, sizeof answer, &moved, 1500));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorSemTimeout);

    // The user presses Retry: the checkpoint goes on (result 1) and the alert is withdrawn.
    ToolResult pressed = RunTool("ButtonWatch", {std::to_string(retry), id});
    EXPECT_EQ(pressed.exitCode, 0) << pressed.err;
    ASSERT_TRUE(monitor->Read(answer, sizeof answer, &moved, 15000)) << centre.DebugLog();
    ASSERT_EQ(moved, sizeof answer);
    EXPECT_EQ(GetLe32(&answer[20]), 1u);
    EXPECT_TRUE(WaitUntil([&] { return !ui.Record(3).empty(); }, 5000));
    EXPECT_EQ(centre.Stop(), 0);
}

TEST(CentreSwitches, SetUpdateCheckSwitchesTheRunningServicesUpdateCheck) {
    kyvtest::TempMachineRoot root;
    const std::string offline = kyvtest::MakeTempFolder("centre-switches-update");
    // The check is built but off at start; its list would come from a local folder that has none.
    CentreService centre(
        {{"CheckForSWUpdateSvc", "1"}, {"CheckForSWUpdateSvcDefState", "0"}, {"SWCheckURL", "file://" + offline}});
    ASSERT_TRUE(centre.Start());
    ASSERT_TRUE(WaitUntil([&] { return platform::WaitNamedPipe("\\\\.\\pipe\\ChkSwUpdExtCom" + centre.UniqueId(), 1); },
                          10000));
    EXPECT_EQ(UpdateValue("runStatus"), 0u);

    const struct {
        const char* state;
        uint32_t expected;
        bool switches; // false: the check is in that state already
    } steps[] = {{"1", 1, true}, {"1", 1, false}, {"0", 0, true}, {"1", 1, true}, {"0", 0, true}};
    for (const auto& step : steps) {
        ToolResult r = RunTool("SetUpdateCheck", {step.state, centre.UniqueId()});
        if (step.switches) {
            EXPECT_EQ(r.exitCode, 0) << "SetUpdateCheck " << step.state << ": " << r.err;
        }
        EXPECT_EQ(UpdateValue("runStatus"), step.expected) << "after SetUpdateCheck " << step.state;
        // The tool asks for the global setting: it is kept for the next start.
        EXPECT_EQ(UpdateValue("runGlobalStatus"), step.expected) << "after SetUpdateCheck " << step.state;
    }
    // A suffix no service serves: nothing is switched.
    ToolResult other = RunTool("SetUpdateCheck", {"1", centre.UniqueId() + "X"}, 30000);
    EXPECT_NE(other.exitCode, 0);
    EXPECT_EQ(UpdateValue("runStatus"), 0u);

    EXPECT_EQ(centre.Stop(), 0);
    kyvtest::RemoveTree(offline);
}

TEST(CentreSwitches, SetPrinterWatchStartsAndStopsTheSupervisionOfAPrinter) {
    kyvtest::TempMachineRoot root;
    CentreService::EnableDebugLog();
    centretest::PrinterOptions options;
    options.bidi = false;
    EmulatedPrinter printer("Switched Printer", options);
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    CentreService centre;
    ASSERT_TRUE(centre.Start());
    // A printer of the suite's driver gets its supervisor (and broker pipe) with or without the attribute;
    // without it the printer is not under active supervision.
    const std::string id = centretest::WaitSupervised(printer.Name(), 15000);
    ASSERT_NE(id, "") << centre.DebugLog();
    std::unique_ptr<platform::Event> notSupervised;
    ASSERT_TRUE(WaitUntil(
        [&] {
            notSupervised = platform::Event::Open("Local\\SUPENABLED" + id);
            return notSupervised != nullptr;
        },
        10000));
    EXPECT_TRUE(notSupervised->IsSignalled());

    // One pass of the service (3 s) and the status polling after it pick up each switch.
    const int kSwitchMs = 3000 + 3000;
    ToolResult on = RunTool("SetPrinterWatch", {"1", printer.Name()});
    EXPECT_EQ(on.exitCode, 0) << on.err;
    EXPECT_EQ(BidiAttribute(printer.Name()), platform::spooler::kAttributeEnableBidi);
    EXPECT_TRUE(WaitUntil([&] { return !notSupervised->IsSignalled(); }, kSwitchMs)) << centre.DebugLog();

    ToolResult off = RunTool("SetPrinterWatch", {"0", printer.Name()});
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_EQ(BidiAttribute(printer.Name()), 0u);
    EXPECT_TRUE(WaitUntil([&] { return notSupervised->IsSignalled(); }, kSwitchMs)) << centre.DebugLog();

    // The switch changes the supervision of the same supervisor: the printer keeps its ID and broker pipe.
    EXPECT_EQ(CentreService::StoredPrinterId(printer.Name()), id);
    EXPECT_TRUE(WaitUntil([&] { return centretest::BrokerListens(id); }, 2000));
    EXPECT_EQ(centre.Stop(), 0);
}
