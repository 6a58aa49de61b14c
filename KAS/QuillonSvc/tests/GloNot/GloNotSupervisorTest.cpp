// The notification path inside one service process: a printer's LocNotSupervisor sends a record through the
// internal listener pipe to the notification pipe's clients; a new notification client reaches every printer
// through the internal notifier pipe. Real pipes and named events in a private machine root.
#include "GloNot/FactoryGloNotSupervisor.h"
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "GloNot/LocNotSupervisor.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/NotificationRequest.h"
#include "Notification/PMNewClientEventData.h"
#include "Notification/QLUINewClientEventData.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"
#include "centrepipes/LittleEndian.h"
#include "platform/PipeClient.h"
#include "tests/FixedAppParams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <memory>
#include <thread>

using quillontest::WaitUntil;

namespace {

const std::string kNotificationPipe = "\\\\.\\pipe\\QUILLON_NOTIFICATION"
                                      "QP1";

std::vector<uint8_t> Int32(uint32_t v) {
    const auto bytes = centrepipes::Le32Bytes(static_cast<int32_t>(v));
    return {bytes.begin(), bytes.end()};
}

// A notification client of the given kind, connected and announced.
std::unique_ptr<platform::PipeClient> ConnectClient(int32_t kind) {
    std::unique_ptr<platform::PipeClient> client;
    WaitUntil(
        [&]() {
            client = platform::PipeClient::Open(kNotificationPipe, 1000);
            return client != nullptr;
        },
        5000);
    if (client) {
        client->SetReadMode(platform::PipeReadMode::Message);
        size_t moved = 0;
        const auto value = Int32(static_cast<uint32_t>(kind));
        client->Write(value.data(), 4, &moved, 2000);
    }
    return client;
}

class QuillonGloNotSupervisor : public ::testing::Test {
protected:
    void SetUp() override {
        supervisor_ = quillon::FactoryGloNotSupervisor::Build(&params_, &quillon::FactoryComFlowSupervisor::Build);
        ASSERT_TRUE(supervisor_);
        ASSERT_TRUE(supervisor_->Initialize());
        printer_ = std::make_unique<quillon::LocNotSupervisor>(&logger_, u"\\\\.\\pipe\\GloNotIntComListenerQP1",
                                                               u"\\\\.\\pipe\\GloNotIntComNotifierQP1");
        ASSERT_EQ(printer_->Initialize(nullptr), 1);
    }

    // Sends one record through the printer's supervisor as the status part does.
    int Send(int32_t kind, const std::vector<uint8_t>& record) {
        return quillon::SendNotificationRecord(printer_.get(), kind, record);
    }

    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    quillontest::FixedAppParams params_{u"QP1"};
    std::unique_ptr<quillon::IGloNotSupervisor> supervisor_;
    std::unique_ptr<quillon::LocNotSupervisor> printer_;
};

centrepipes::QLUINotification SupervisedRecord(const std::u16string& name) {
    centrepipes::QLUINotification record;
    record.actionId = 1;
    record.printerDrvTypeID = 7;
    record.printerPortTypeID = 2;
    record.printerName = name;
    record.printerID = u"ID-" + name;
    return record;
}

// A printer's state record (action 1) of the given level and message.
centrepipes::PMNotification StateRecord(int32_t level, int32_t messageId, const std::u16string& name) {
    centrepipes::PMNotification record;
    record.actionId = 1;
    record.criticityLevel = level;
    record.messageID = messageId;
    record.printerID = u"ID-" + name;
    record.printerName = name;
    return record;
}

TEST_F(QuillonGloNotSupervisor, KindFiveClientsReceiveEach968ByteRecord) {
    // With no client the answer is 0, and the kind's marks exist afterwards.
    EXPECT_EQ(Send(5, SupervisedRecord(u"P0").Encode()), 0);
    ASSERT_NE(printer_->GetNewClientEventData(5), nullptr);

    auto first = ConnectClient(5);
    auto second = ConnectClient(5);
    ASSERT_TRUE(first && second);
    // A client is counted once its kind has arrived, which may come after the other one's: send P1 again until
    // each client has read it. Earlier sends may have reached a client already, so read on until the P1 record.
    bool seen[2] = {false, false};
    std::unique_ptr<platform::PipeClient>* clients[2] = {&first, &second};
    auto readUntilP1 = [&](int index) {
        std::vector<uint8_t> got(2000);
        size_t moved = 0;
        while (!seen[index] && (*clients[index])->Read(got.data(), got.size(), &moved, 200)) {
            EXPECT_EQ(moved, 968u);
            got.resize(moved);
            centrepipes::QLUINotification decoded;
            EXPECT_TRUE(centrepipes::QLUINotification::Decode(got, &decoded));
            seen[index] = decoded.printerName == u"P1";
            EXPECT_EQ(decoded.printerDrvTypeID, 7);
            got.resize(2000);
        }
    };
    EXPECT_TRUE(WaitUntil(
        [&]() {
            // The answer is 1 once a client took the record.
            if (Send(5, SupervisedRecord(u"P1").Encode()) != 1) {
                return false;
            }
            readUntilP1(0);
            readUntilP1(1);
            return seen[0] && seen[1];
        },
        10000));
    // Action 3 is not a kind-5 record: nothing is sent.
    centrepipes::QLUINotification other = SupervisedRecord(u"P2");
    other.actionId = 3;
    EXPECT_EQ(Send(5, other.Encode()), 0);
    // A record whose stated size is not its size is refused.
    quillon::NotificationRequest bad;
    bad.kind = 5;
    bad.recordReference = quillon::RegisterNotificationRecord(SupervisedRecord(u"P3").Encode());
    bad.recordSize = 100;
    EXPECT_EQ(printer_->SendNotification(bad.Encode().data()), 0);
    quillon::ReleaseNotificationRecord(bad.recordReference);
}

TEST_F(QuillonGloNotSupervisor, Kind2026ClientAcknowledgesAndIsNotOfferedTheSameRecordTwice) {
    auto client = ConnectClient(2026);
    ASSERT_TRUE(client);
    const centrepipes::PMNotification message = StateRecord(2, 41, u"A");
    std::atomic<int> result{-2};
    std::thread sender([&]() {
        WaitUntil(
            [&]() {
                result = Send(2026, message.Encode());
                return result.load() != 0;
            },
            5000);
    });
    std::vector<uint8_t> got(1000);
    size_t moved = 0;
    ASSERT_TRUE(client->Read(got.data(), got.size(), &moved, 5000));
    EXPECT_EQ(moved, 628u);
    const auto ack = Int32(1);
    ASSERT_TRUE(client->Write(ack.data(), 4, &moved, 2000));
    sender.join();
    EXPECT_EQ(result.load(), 1);
    // The same message again is not delivered.
    EXPECT_EQ(Send(2026, message.Encode()), 0);
}

TEST_F(QuillonGloNotSupervisor, ANewNotificationClientSetsEveryPrinterMark) {
    Send(5, SupervisedRecord(u"P").Encode());
    centrepipes::PMNotification action4;
    action4.actionId = 4;
    Send(2026, action4.Encode());
    auto* supervision = dynamic_cast<quillon::QLUINewClientEventData*>(printer_->GetNewClientEventData(5));
    auto* messages = dynamic_cast<quillon::PMNewClientEventData*>(printer_->GetNewClientEventData(2026));
    ASSERT_TRUE(supervision && messages);
    supervision->ResetNewClient();
    messages->ResetNewClientForStatus();
    messages->ResetNewClientForEvent();
    // The printer's pipe client must be registered with the notifier before the new client arrives: its pipe is
    // open once the log says so, but on a busy machine the notifier may not have read its kind yet, and a new
    // client that comes before that is announced to nobody. Each further new client is one more chance.
    ASSERT_TRUE(WaitUntil([&]() { return logger_.Contains("[PipeClient] [PIPE] [opened]"); }, 5000));
    std::unique_ptr<platform::PipeClient> client;
    bool marked = false;
    for (int attempt = 0; attempt < 20 && !marked; ++attempt) {
        client = ConnectClient(2026);
        ASSERT_TRUE(client);
        marked = WaitUntil(
            [&]() {
                return supervision->IsNewClient() && messages->IsNewClientForStatus() &&
                       messages->IsNewClientForEvent();
            },
            1000);
    }
    EXPECT_TRUE(marked);
    // A client of an unknown kind is dropped and marks nothing.
    supervision->ResetNewClient();
    auto stranger = ConnectClient(7);
    ASSERT_TRUE(stranger);
    uint8_t buffer[4];
    size_t moved = 0;
    EXPECT_FALSE(stranger->Read(buffer, 4, &moved, 3000));
    EXPECT_FALSE(supervision->IsNewClient());
}

// The internal listener serves its clients side by side: a printer whose request is still on its way (here a
// connection that announced flow 3 and then stalls) does not hold up another printer's notification.
TEST_F(QuillonGloNotSupervisor, AStalledSenderDoesNotHoldUpAnotherPrinter) {
    std::unique_ptr<platform::PipeClient> stalled;
    ASSERT_TRUE(WaitUntil(
        [&]() {
            stalled = platform::PipeClient::Open("\\\\.\\pipe\\GloNotIntComListenerQP1", 1000);
            return stalled != nullptr;
        },
        5000));
    stalled->SetReadMode(platform::PipeReadMode::Message);
    size_t moved = 0;
    const auto flow = Int32(3);
    ASSERT_TRUE(stalled->Write(flow.data(), 4, &moved, 2000));
    const centrepipes::PMNotification message = StateRecord(10, 203, u"B");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(2026, message.Encode()), 0); // answered: no client of that kind
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    stalled->Close();
}

TEST_F(QuillonGloNotSupervisor, StoppingTheGlobalSideIsBoundedWithClientsConnected) {
    auto five = ConnectClient(5);
    auto pm = ConnectClient(2026);
    ASSERT_TRUE(five && pm);
    const auto started = std::chrono::steady_clock::now();
    printer_.reset();
    supervisor_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    uint8_t buffer[4];
    size_t moved = 0;
    EXPECT_FALSE(five->Read(buffer, 4, &moved, 2000));
}

} // namespace

#include "StatusManager/StatusChange.h"

namespace {

TEST(QuillonStatusChange, OnlyMonitoredBitsCount) {
    const struct {
        size_t byte;
        uint8_t bit;
        int changed;
    } cases[] = {{0, 0xFF, 0},  {1, 0x01, 0},  {1, 0x02, 1},  {1, 0x10, 1},  {3, 0xFF, 0},
                 {6, 0x12, 0},  {6, 0x01, 1},  {11, 0xFF, 0}, {13, 0x01, 1}, {16, 0xFF, 0},
                 {18, 0x80, 1}, {23, 0x07, 0}, {23, 0x08, 1}, {24, 0xFF, 0}, {31, 0xFF, 0}};
    for (const auto& row : cases) {
        quillon::PrinterStatus status(nullptr);
        status.rawStatus.fill(0);
        uint8_t raw[32] = {};
        raw[row.byte] = row.bit;
        EXPECT_EQ(utility::IsStatusChanged(raw, status), row.changed) << row.byte << " " << int(row.bit);
    }
}

} // namespace
