// The notification-pipe client, the device notification manager and the device items, against an in-test
// notification pipe.
#include "Cmd/FakeCentre.h"
#include "DeviceItemManager.h"
#include "DeviceNotificationManager.h"
#include "KASClientManager.h"
#include "ReconnectBackoff.h"
#include "TarnSvcTestSupport.h"

#include "TempMachineRoot.h"

#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

using namespace Tarn;

namespace {

using Clock = std::chrono::steady_clock;

std::string UniqueAddress(const char* what) {
    return std::string("TEST_NOTIFICATION_") + what + std::to_string(::getpid());
}

// Records what the client hands over; replies with a fixed word.
class RecordingSink : public IKASClientManagerEvent {
public:
    explicit RecordingSink(const uint8_t* buffer) : buffer_(buffer) {}
    void OnProcessingData(const uint8_t** reply, int32_t* replySize) override {
        std::lock_guard<std::mutex> guard(mutex_);
        first_.push_back(buffer_[0]);
        *reply = reply_;
        *replySize = 4;
    }
    void OnNoConnection() override { ++noConnection; }
    std::vector<uint8_t> First() {
        std::lock_guard<std::mutex> guard(mutex_);
        return first_;
    }
    std::atomic<int> noConnection{0};

private:
    const uint8_t* buffer_;
    uint8_t reply_[4] = {7, 0, 0, 0};
    std::mutex mutex_;
    std::vector<uint8_t> first_;
};

TEST(KASClientManagerTest, ReadsRecordsRepliesAndReconnects) {
    kyvtest::TempMachineRoot root;
    const std::string address = UniqueAddress("A");
    centrefake::FakeNotifier notifier(address);
    uint8_t buffer[968];
    RecordingSink sink(buffer);
    KASClientManager client(&sink, {"serveraddress", "shutdowntimeout"}, {address, "3,000"});
    EXPECT_EQ("\\\\.\\pipe\\" + address, client.PipeName());
    EXPECT_EQ(3000, client.ShutdownTimeout());

    // Kind 5, exact size: a record of 967 or 969 bytes ends the connection, which is made again with the
    // kind announced first.
    ASSERT_TRUE(client.Start(5, 50, 1, kSizeCheckExact, buffer, 968));
    EXPECT_FALSE(client.Start(5, 50, 1, kSizeCheckExact, buffer, 968));
    ASSERT_TRUE(notifier.WaitForClients(5, 1, 5000));
    notifier.Send(5, centrefake::PrinterListRecord(1, 0, "A", "id"));
    ASSERT_TRUE(tarntest::WaitUntil([&] { return sink.First().size() == 1; }, 5000));
    for (size_t size : {size_t(967), size_t(969)}) {
        const int before = notifier.Announcements(5);
        notifier.Send(5, centrefake::PrinterListRecord(2, 0, "A", "id", size));
        ASSERT_TRUE(tarntest::WaitUntil([&] { return notifier.Announcements(5) == before + 1; }, 5000)) << size;
    }
    EXPECT_EQ(1u, sink.First().size());
    const auto stopStart = Clock::now();
    client.Stop();
    EXPECT_LT(Clock::now() - stopStart, std::chrono::milliseconds(1000));
}

TEST(KASClientManagerTest, AnyLengthWithRepliesAndNoServer) {
    kyvtest::TempMachineRoot root;
    const std::string address = UniqueAddress("B");
    uint8_t buffer[668];
    RecordingSink sink(buffer);
    {
        centrefake::FakeNotifier notifier(address);
        KASClientManager client(&sink, {"serveraddress"}, {address});
        EXPECT_EQ(0, client.ShutdownTimeout());
        ASSERT_TRUE(client.Start(2026, 50, kReplyAfterEachRecord, kSizeCheckAny, buffer, 668));
        ASSERT_TRUE(notifier.WaitForClients(2026, 1, 5000));
        for (size_t size : {size_t(4), size_t(516), size_t(668)}) {
            std::vector<uint8_t> record(size, 0);
            record[0] = static_cast<uint8_t>(size & 0xFF);
            EXPECT_EQ(std::vector<int32_t>{7}, notifier.Send(2026, record)) << size;
        }
        EXPECT_EQ(std::vector<uint8_t>({4, 516 & 0xFF, 668 & 0xFF}), sink.First());
        EXPECT_EQ(0, sink.noConnection.load());
    }
    // Without a server each cycle makes ten attempts 250 ms apart, then reports no connection once.
    KASClientManager client(&sink, {"serveraddress"}, {address + "_NONE"});
    const auto start = Clock::now();
    ASSERT_TRUE(client.Start(2026, 60000, kReplyAfterEachRecord, kSizeCheckAny, buffer, 668));
    ASSERT_TRUE(tarntest::WaitUntil([&] { return sink.noConnection.load() == 1; }, 10000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2200));
    // The stop ends the long reconnect sleep at once.
    const auto stopStart = Clock::now();
    client.Stop();
    EXPECT_LT(Clock::now() - stopStart, std::chrono::milliseconds(1000));
    EXPECT_EQ(1, sink.noConnection.load());
}

TEST(ReconnectBackoffTest, DoublesUpToTheBoundAndStartsAgain) {
    const struct {
        uint32_t first;
        std::vector<uint32_t> pauses;
    } cases[] = {
        {2000, {2000, 4000, 8000, 16000, 30000, 30000}},
        {50, {50, 100, 200, 400, 800, 1600, 3200, 6400, 12800, 25600, 30000}},
        {0, {0, 0, 0}},
        {45000, {45000, 45000}}, // a configured delay beyond the bound is kept as it is
    };
    for (const auto& c : cases) {
        ReconnectBackoff backoff(c.first);
        std::vector<uint32_t> pauses;
        for (size_t i = 0; i < c.pauses.size(); ++i) {
            pauses.push_back(backoff.NextPause());
        }
        EXPECT_EQ(c.pauses, pauses) << c.first;
        backoff.Reset();
        EXPECT_EQ(c.first, backoff.NextPause()) << c.first;
    }
}

// A client whose pauses pass on a clock of its own instead of waiting: the attempts to open the pipe are
// counted on that clock. Opening an absent pipe fails at once, so an attempt follows every pause.
class PacedClient : public KASClientManager {
public:
    PacedClient(IKASClientManagerEvent* sink, const std::string& address)
        : KASClientManager(sink, {"serveraddress"}, {address}) {}
    ~PacedClient() override { Stop(); }

    // The attempts made before the clock reached ms (the first one at 0 included).
    int AttemptsBefore(uint32_t ms) {
        std::lock_guard<std::mutex> guard(mutex_);
        int attempts = 1;
        uint64_t now = 0;
        for (uint32_t pause : pauses_) {
            now += pause;
            attempts += now < ms ? 1 : 0;
        }
        return attempts;
    }
    // The pauses before a reconnection (all but the 250 ms pauses between the attempts of one cycle).
    std::vector<uint32_t> ReconnectPauses() {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<uint32_t> result;
        for (uint32_t pause : pauses_) {
            if (pause != 250) {
                result.push_back(pause);
            }
        }
        return result;
    }
    size_t ReconnectCount() { return ReconnectPauses().size(); }
    // From the given count of reconnect pauses on, the client waits (really) until held further on or stopped.
    void HoldAt(size_t reconnects) {
        std::lock_guard<std::mutex> guard(mutex_);
        holdAt_ = reconnects;
    }

protected:
    bool Pause(uint32_t ms) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            pauses_.push_back(ms);
        }
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(mutex_);
                size_t reconnects = 0;
                for (uint32_t pause : pauses_) {
                    reconnects += pause != 250 ? 1 : 0;
                }
                if (reconnects < holdAt_) {
                    break;
                }
            }
            if (!KASClientManager::Pause(5)) {
                return false;
            }
        }
        return KASClientManager::Pause(0);
    }

private:
    std::mutex mutex_;
    std::vector<uint32_t> pauses_;
    size_t holdAt_ = SIZE_MAX;
};

TEST(KASClientManagerTest, BacksOffWhileNoCentreAnswersAndStartsAgainOnAConnection) {
    kyvtest::TempMachineRoot root;
    const std::string address = UniqueAddress("P");
    uint8_t buffer[968];
    RecordingSink sink(buffer);
    {
        // No centre for two minutes of the client's clock: ten attempts 250 ms apart a cycle, as ever, but the
        // cycles come after 2, 4, 8, 16 and then every 30 s.
        PacedClient client(&sink, address);
        client.HoldAt(8);
        ASSERT_TRUE(client.Start(5, 2000, 1, kSizeCheckExact, buffer, 968));
        ASSERT_TRUE(tarntest::WaitUntil([&] { return client.ReconnectCount() == 8; }, 10000));
        EXPECT_EQ(std::vector<uint32_t>({2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000}),
                  client.ReconnectPauses());
        EXPECT_EQ(30, client.AttemptsBefore(20000)); // the 2000 ms pause alone: 50
        EXPECT_EQ(70, client.AttemptsBefore(120000));
        EXPECT_EQ(8, sink.noConnection.load());
    }
    {
        // Three failed cycles, then a centre: once connected, the next loss pauses for the first delay again.
        PacedClient client(&sink, address);
        client.HoldAt(3);
        ASSERT_TRUE(client.Start(5, 2000, 1, kSizeCheckExact, buffer, 968));
        ASSERT_TRUE(tarntest::WaitUntil([&] { return client.ReconnectCount() == 3; }, 10000));
        centrefake::FakeNotifier notifier(address);
        client.HoldAt(4);
        ASSERT_TRUE(notifier.WaitForClients(5, 1, 5000));
        // The client is held at the pause after the loss until the centre is wholly gone, so its next try cannot
        // meet the centre still closing.
        notifier.Shutdown();
        ASSERT_TRUE(tarntest::WaitUntil([&] { return client.ReconnectCount() == 4; }, 10000));
        client.HoldAt(5);
        ASSERT_TRUE(tarntest::WaitUntil([&] { return client.ReconnectCount() == 5; }, 10000));
        EXPECT_EQ(std::vector<uint32_t>({2000, 4000, 8000, 2000, 4000}), client.ReconnectPauses());
    }
}

TEST(DeviceNotificationManagerTest, ConfigurationAndButtonEvents) {
    kyvtest::TempMachineRoot root;
    const ConfigList keys = {kKeyDeviceNotificationServerAddress, kKeyDeviceNotificationUniqueId,
                             kKeyDeviceNotificationPollingInterval, kKeyDeviceNotificationShutdownTimeout};
    DeviceNotificationManager manager(nullptr, keys, {UniqueAddress("C"), "42", "100", "500"});
    EXPECT_EQ(UniqueAddress("C") + "42", manager.PipeAddress());
    // Without the first key the unique ID is not used either.
    DeviceNotificationManager noAddress(nullptr, {kKeyDeviceNotificationUniqueId}, {"42"});
    EXPECT_EQ("", noAddress.PipeAddress());

    const std::string id = centrefake::MakePrinterId(5);
    EXPECT_FALSE(manager.RaiseDeviceEvent(id, kButtonOk)); // not running
    ASSERT_TRUE(manager.Initialize());
    EXPECT_FALSE(manager.Initialize());
    const struct {
        int32_t code;
        const char* name;
    } buttons[] = {{13, "Global\\SMB1"}, {16, "Global\\SMB2"}, {19, "Global\\SMB3"}};
    for (const auto& button : buttons) {
        // The centre holds the event open while the printer's event is pending.
        std::unique_ptr<platform::Event> held = platform::Event::Create(button.name + id, true, false);
        ASSERT_TRUE(held);
        EXPECT_FALSE(held->IsSignalled());
        EXPECT_TRUE(manager.RaiseDeviceEvent(id, button.code));
        EXPECT_TRUE(held->IsSignalled()) << button.name;
    }
    EXPECT_FALSE(manager.RaiseDeviceEvent(id, -1));
    EXPECT_FALSE(manager.RaiseDeviceEvent(std::string(300, 'x'), kButtonOk)); // name beyond the event table's
}

TEST(DeviceItemManagerTest, TakesOnlyItsOwnRecords) {
    kyvtest::TempMachineRoot root;
    const std::string id = centrefake::MakePrinterId(6);
    std::string otherCase = id;
    otherCase[2] = static_cast<char>(std::tolower(otherCase[2]));
    ASSERT_NE(id, otherCase);
    DeviceItemManager item({kKeyDeviceNotificationServerAddress, kKeyDeviceNotificationPollingInterval},
                           {UniqueAddress("D"), "60000"});
    EXPECT_FALSE(item.RaiseDeviceEvent(kButtonOk));
    ASSERT_TRUE(item.Initialize(4, 3, "Card printer", id));
    EXPECT_FALSE(item.Initialize(1, 1, "Other", "other"));
    EXPECT_EQ("Card printer", item.GetPrinterName());
    EXPECT_EQ(id, item.GetPrinterID());
    EXPECT_EQ(4, item.GetPrinterDrvTypeID());
    EXPECT_EQ(3, item.GetPrinterPortTypeID());

    int32_t criticity = 0, message = 0;
    item.GetState(&criticity, &message);
    EXPECT_EQ(-1, criticity);
    EXPECT_EQ(200, message);

    auto feed = [&](const std::vector<uint8_t>& record) {
        int32_t ack = -5;
        item.OnUpdateData(record.data(), record.size(), &ack);
        return ack;
    };
    EXPECT_EQ(0, feed(centrefake::StatusChangeRecord(otherCase, 5, 203)));
    EXPECT_EQ(0, feed(centrefake::StatusChangeRecord(id.substr(0, 39), 5, 203)));
    std::vector<uint8_t> unknown = centrefake::StatusChangeRecord(id, 5, 203);
    unknown[0] = 4;
    EXPECT_EQ(0, feed(unknown));
    std::vector<uint8_t> truncated = centrefake::StatusChangeRecord(id, 5, 203);
    truncated.resize(600);
    EXPECT_EQ(0, feed(truncated));
    item.GetState(&criticity, &message);
    EXPECT_EQ(200, message);

    EXPECT_EQ(1, feed(centrefake::StatusChangeRecord(id, 5, 203)));
    item.GetState(&criticity, &message);
    EXPECT_EQ(5, criticity);
    EXPECT_EQ(203, message);

    EXPECT_EQ(1, feed(centrefake::PrinterEventRecord(id, 233, 13, 16, -1)));
    EXPECT_EQ(1, feed(centrefake::PrinterEventRecord(id, 223, 13, -1, -1))); // replaces, no queue
    DeviceEvent event;
    item.GetEvent(&event);
    EXPECT_TRUE(event.active);
    EXPECT_EQ(223, event.eventID);
    EXPECT_EQ(13, event.buttonID1);
    EXPECT_EQ(-1, event.buttonID2);
    EXPECT_EQ(101, event.applicationID1);
    EXPECT_EQ(104, event.applicationID4);
    EXPECT_EQ(0, feed(centrefake::EndOfEventRecord(otherCase)));
    EXPECT_EQ(1, feed(centrefake::EndOfEventRecord(id)));
    item.GetEvent(&event);
    EXPECT_FALSE(event.active);
    EXPECT_EQ(-1, event.eventID);
    EXPECT_EQ(-1, event.buttonID1);
    EXPECT_EQ(-1, event.applicationID4);
}

TEST(DeviceItemManagerTest, FollowsItsStreamOverThePipe) {
    kyvtest::TempMachineRoot root;
    const std::string address = UniqueAddress("E");
    centrefake::FakeNotifier notifier(address + "UID");
    const std::string id = centrefake::MakePrinterId(7);
    DeviceItemManager item(
        {kKeyDeviceNotificationServerAddress, kKeyDeviceNotificationUniqueId, kKeyDeviceNotificationPollingInterval},
        {address, "UID", "50"});
    ASSERT_TRUE(item.Initialize(0, 0, "Card printer", id));
    ASSERT_TRUE(notifier.WaitForClients(2026, 1, 5000));
    EXPECT_EQ(std::vector<int32_t>{0}, notifier.Send(2026, centrefake::StatusChangeRecord("other", 5, 203)));
    EXPECT_EQ(std::vector<int32_t>{1}, notifier.Send(2026, centrefake::StatusChangeRecord(id, 16, 235)));
    int32_t criticity = 0, message = 0;
    item.GetState(&criticity, &message);
    EXPECT_EQ(16, criticity);
    EXPECT_EQ(235, message);
}

} // namespace
