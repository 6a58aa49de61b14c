// The status manager's sends over the real notification path of the service (global side in process):
// a send ends within its bound or at its stop event when the global side is gone, and a record that no client
// took is held back until a client of its kind arrives.
#include "AppParam/IAppParamManager.h"
#include "GloNot/FactoryGloNotSupervisor.h"
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "GloNot/LocNotSupervisor.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/PMNewClientEventData.h"
#include "StatusManager/LocNotStatusNotifier.h"
#include "TempMachineRoot.h"
#include "Utility/TextUtility.h"
#include "tests/TestSupport.h"

#include "platform/Event.h"
#include "platform/PipeClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <unistd.h>

using quillontest::WaitUntil;

namespace {

class UniqueParams : public quillon::IAppParamManager {
public:
    bool Initialize(const utility::DataMapW&) override { return true; }
    quillon::AppParam GetAppParam() const override {
        quillon::AppParam param;
        param.AppUniqueID = u"QBN" + utility::ToWideString(std::to_string(getpid()));
        return param;
    }
};

int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

size_t CountLines(const quillontest::CapturingLogger& logger, const std::string& text) {
    const auto messages = logger.Messages();
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

size_t CountSends(const quillontest::CapturingLogger& logger) {
    return CountLines(logger, "[Send notification] [Result]");
}

class QuillonBoundedNotification : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string id = utility::ToNarrowString(params_.GetAppParam().AppUniqueID);
        notificationPipe_ = "\\\\.\\pipe\\QUILLON_NOTIFICATION" + id;
        printer_ = std::make_unique<quillon::LocNotSupervisor>(
            &logger_, utility::ToWideString("\\\\.\\pipe\\GloNotIntComListener" + id),
            utility::ToWideString("\\\\.\\pipe\\GloNotIntComNotifier" + id));
        notifier_ = std::make_unique<quillon::LocNotStatusNotifier>(printer_.get());
    }
    std::vector<uint8_t> State(int32_t messageId) {
        centrepipes::PMNotification record;
        record.actionId = 1;
        record.criticityLevel = 10;
        record.messageID = messageId;
        record.printerID = u"0123456789ABCDEF0123456789ABCDEF01234567";
        record.printerName = u"Duvo";
        return record.Encode();
    }

    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    UniqueParams params_;
    std::string notificationPipe_;
    std::unique_ptr<quillon::LocNotSupervisor> printer_;
    std::unique_ptr<quillon::LocNotStatusNotifier> notifier_;
};

TEST_F(QuillonBoundedNotification, WithoutTheGlobalSideASendEndsAtItsBoundOrItsStopEvent) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(notifier_->SendNotificationBounded(centrepipes::kClientKindPrinterMessages, State(203), {}, 700), -1);
    EXPECT_GE(MsSince(start), 600);
    EXPECT_LT(MsSince(start), 2500);

    // The stop event is set once the second send is under way (its first log line is written).
    auto stop = platform::Event::CreateUnnamed(true, false);
    std::thread setter([&] {
        WaitUntil([&] { return CountLines(logger_, "[LocNotSupervisor] [Send notification] [Printer instance") >= 2; },
                  5000);
        stop->Set();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        notifier_->SendNotificationBounded(centrepipes::kClientKindPrinterMessages, State(203), {stop.get()}, 60000),
        -1);
    setter.join();
    EXPECT_LT(MsSince(start), 1500);
}

// A record handed over as a shared object is held as its bytes are: the same object, another object of the
// same bytes and the bytes alone are answered 0 without a send; other bytes go.
TEST_F(QuillonBoundedNotification, ASharedRecordIsHeldAsItsBytesAre) {
    auto global = quillon::FactoryGloNotSupervisor::Build(&params_, &quillon::FactoryComFlowSupervisor::Build);
    ASSERT_TRUE(global && global->Initialize());
    ASSERT_EQ(printer_->Initialize(nullptr), 1);
    constexpr int32_t kKind = centrepipes::kClientKindPrinterMessages;
    using Shared = std::shared_ptr<const std::vector<uint8_t>>;
    auto shared = [](std::vector<uint8_t> bytes) { return std::make_shared<const std::vector<uint8_t>>(bytes); };
    EXPECT_EQ(notifier_->SendSharedNotificationBounded(kKind, Shared(), {}, 5000), -1);
    const Shared held = shared(State(233));
    ASSERT_EQ(notifier_->SendSharedNotificationBounded(kKind, held, {}, 5000), 0);
    const size_t sends = CountSends(logger_);
    EXPECT_EQ(notifier_->SendSharedNotificationBounded(kKind, held, {}, 5000), 0);
    EXPECT_EQ(notifier_->SendSharedNotificationBounded(kKind, shared(State(233)), {}, 5000), 0);
    EXPECT_EQ(notifier_->SendNotificationBounded(kKind, State(233), {}, 5000), 0);
    EXPECT_EQ(CountSends(logger_), sends) << "the same bytes are not sent again";
    // Other bytes go and are held in turn, whichever form brought them; the first record then goes again.
    EXPECT_EQ(notifier_->SendNotificationBounded(kKind, State(203), {}, 5000), 0);
    EXPECT_EQ(notifier_->SendSharedNotificationBounded(kKind, shared(State(203)), {}, 5000), 0);
    EXPECT_EQ(CountSends(logger_), sends + 1);
    EXPECT_EQ(notifier_->SendSharedNotificationBounded(kKind, held, {}, 5000), 0);
    EXPECT_EQ(CountSends(logger_), sends + 2);
}

TEST_F(QuillonBoundedNotification, ARecordNobodyTookWaitsForANewClient) {
    auto global = quillon::FactoryGloNotSupervisor::Build(&params_, &quillon::FactoryComFlowSupervisor::Build);
    ASSERT_TRUE(global && global->Initialize());
    ASSERT_EQ(printer_->Initialize(nullptr), 1);
    const std::vector<uint8_t> record = State(233);
    ASSERT_EQ(notifier_->SendNotificationBounded(centrepipes::kClientKindPrinterMessages, record, {}, 5000), 0);
    const size_t sends = CountSends(logger_);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(notifier_->SendNotificationBounded(centrepipes::kClientKindPrinterMessages, record, {}, 5000), 0);
    }
    EXPECT_EQ(CountSends(logger_), sends) << "the same clients are not asked again";
    EXPECT_NE(notifier_->SendNotificationBounded(centrepipes::kClientKindPrinterMessages, State(203), {}, 5000), -1);
    EXPECT_EQ(CountSends(logger_), sends + 1) << "another record goes";

    // A client of kind 2026 arrives: the held record goes to it (and it acknowledges).
    ASSERT_EQ(notifier_->SendNotificationBounded(centrepipes::kClientKindPrinterMessages, record, {}, 5000), 0);
    // The printer's pipe client must be registered with the notifier before the new client arrives. It is once
    // the global side's new-client signal reaches the printer's marks: signal (again every 500 ms) until one
    // does and the signal has been taken, then clear the marks it left.
    ASSERT_TRUE(WaitUntil([&] { return logger_.Contains("[PipeClient] [PIPE] [opened]"); }, 5000));
    auto* printerMarks = dynamic_cast<quillon::PMNewClientEventData*>(
        printer_->GetNewClientEventData(centrepipes::kClientKindPrinterMessages));
    ASSERT_NE(printerMarks, nullptr);
    const auto signal = platform::Event::Create(
        "Global\\GloNotECMNewClient" + utility::ToNarrowString(params_.GetAppParam().AppUniqueID), true, false);
    ASSERT_TRUE(signal);
    auto signalledAt = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (printerMarks->IsNewClientForStatus()) {
                return true;
            }
            if (MsSince(signalledAt) >= 500) {
                signal->Set();
                signalledAt = std::chrono::steady_clock::now();
            }
            return false;
        },
        5000));
    ASSERT_TRUE(WaitUntil([&] { return !signal->IsSignalled(); }, 5000));
    printerMarks->ResetNewClientForStatus();
    printerMarks->ResetNewClientForEvent();
    std::unique_ptr<platform::PipeClient> client;
    ASSERT_TRUE(
        WaitUntil([&] { return (client = platform::PipeClient::Open(notificationPipe_, 500)) != nullptr; }, 5000));
    client->SetReadMode(platform::PipeReadMode::Message);
    const uint8_t kind[4] = {0xEA, 0x07, 0, 0};
    size_t moved = 0;
    ASSERT_TRUE(client->Write(kind, 4, &moved, 2000));
    std::thread reader([&] {
        uint8_t buffer[1024];
        size_t got = 0;
        while (client->Read(buffer, sizeof buffer, &got, 3000)) {
            const uint8_t ack[4] = {1, 0, 0, 0};
            client->Write(ack, 4, &got, 2000);
        }
    });
    const bool marked =
        WaitUntil([&] { return notifier_->IsNewClient(centrepipes::kClientKindPrinterMessages); }, 5000);
    // The job-alert mark alone (the printer-state mark already served) keeps the state record held.
    ASSERT_TRUE(notifier_->IsNewClientForStatus());
    notifier_->ResetNewClient(centrepipes::kClientKindPrinterMessages);
    const size_t heldSends = CountSends(logger_);
    EXPECT_EQ(notifier_->SendNotificationBounded(centrepipes::kClientKindPrinterMessages, record, {}, 5000), 0);
    EXPECT_EQ(CountSends(logger_), heldSends);
    notifier_->ResetNewClientForStatus();
    auto* marks = dynamic_cast<quillon::PMNewClientEventData*>(
        printer_->GetNewClientEventData(centrepipes::kClientKindPrinterMessages));
    ASSERT_NE(marks, nullptr);
    marks->SetNewClient();
    std::string log;
    for (const std::string& line : logger_.Messages()) {
        log += line + "\n";
    }
    EXPECT_TRUE(marked) << log;
    EXPECT_EQ(notifier_->SendNotificationBounded(centrepipes::kClientKindPrinterMessages, record, {}, 5000), 1);
    client->Close();
    reader.join();
}

} // namespace
