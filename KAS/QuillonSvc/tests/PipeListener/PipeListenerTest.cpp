// The pipe listener (one server instance, first value, fixed-size requests) and the pipe client (kind 4,
// reconnecting, one callback per 4-byte message), against real platform pipes in a private machine root.
#include "PipeListener/FactoryPipeClient.h"
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/ListenerWorkers.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "centrepipes/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using quillontest::WaitUntil;

namespace {

const std::string kName = "\\\\.\\pipe\\QpipesListenerTest";
const std::u16string kWideName = u"\\\\.\\pipe\\QpipesListenerTest";

std::vector<uint8_t> Int32(uint32_t v) {
    const auto bytes = centrepipes::Le32Bytes(static_cast<int32_t>(v));
    return {bytes.begin(), bytes.end()};
}

class RecordingOwner : public quillon::IPipeListenerEvent {
public:
    void OnClientConnected(quillon::IPipeListener*) override { ++connected; }
    void OnClientDisconnected(quillon::IPipeListener*) override { ++disconnected; }
    void OnClientTypeReceived(quillon::IPipeListener* listener) override { type = listener->GetClientType(); }
    std::atomic<int> connected{0};
    std::atomic<int> disconnected{0};
    std::atomic<int> type{0};
};

std::unique_ptr<platform::PipeClient> OpenWhenListening(const std::string& name) {
    std::unique_ptr<platform::PipeClient> client;
    WaitUntil(
        [&]() {
            client = platform::PipeClient::Open(name, 1000);
            return client != nullptr;
        },
        5000);
    if (client) {
        client->SetReadMode(platform::PipeReadMode::Message);
    }
    return client;
}

// A client of the listening pipe that has announced itself with the 4-byte value type (null on failure).
std::unique_ptr<platform::PipeClient> Announce(uint32_t type) {
    auto client = OpenWhenListening(kName);
    size_t moved = 0;
    const auto first = Int32(type);
    if (!client || !client->Write(first.data(), 4, &moved, 2000)) {
        return nullptr;
    }
    return client;
}

class QuillonPipeListener : public ::testing::Test {
protected:
    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    RecordingOwner owner_;
};

TEST_F(QuillonPipeListener, ReportsTheFirstValueAndCarriesExactSizedRecords) {
    std::unique_ptr<quillon::IPipeListener> listener(quillon::FactoryPipeListener::Build(&logger_, &owner_, kWideName));
    ASSERT_EQ(listener->Start(), 1);
    EXPECT_EQ(listener->Start(), 0);
    auto client = OpenWhenListening(kName);
    ASSERT_TRUE(client);
    size_t moved = 0;
    const auto first = Int32(2026);
    ASSERT_TRUE(client->Write(first.data(), 4, &moved, 2000));
    ASSERT_TRUE(WaitUntil([&]() { return owner_.type.load() == 2026; }, 5000));
    EXPECT_EQ(owner_.connected.load(), 1);
    EXPECT_EQ(listener->GetClientType(), 2026);

    // Server to client: one message of exactly the requested size.
    const std::vector<uint8_t> record(628, 0x5A);
    int count = -1;
    ASSERT_EQ(listener->Write(record.data(), 628, &count), 1);
    EXPECT_EQ(count, 628);
    std::vector<uint8_t> got(700);
    ASSERT_TRUE(client->Read(got.data(), got.size(), &moved, 2000));
    EXPECT_EQ(moved, 628u);

    // Client to server: an exact record is read, a longer one fails and ends the connection.
    const auto ack = Int32(1);
    ASSERT_TRUE(client->Write(ack.data(), 4, &moved, 2000));
    uint8_t answer[4] = {};
    ASSERT_EQ(listener->Read(answer, 4, &count), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(answer[0], 1);
    const std::vector<uint8_t> tooLong(8, 1);
    ASSERT_TRUE(client->Write(tooLong.data(), tooLong.size(), &moved, 2000));
    EXPECT_EQ(listener->Read(answer, 4, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(WaitUntil([&]() { return owner_.disconnected.load() == 1; }, 5000));
    // A request after the connection ended fails at once rather than waiting.
    EXPECT_EQ(listener->Write(record.data(), 4, &count), 0);
}

TEST_F(QuillonPipeListener, AShortRecordFailsTheRead) {
    std::unique_ptr<quillon::IPipeListener> listener(quillon::FactoryPipeListener::Build(&logger_, &owner_, kWideName));
    ASSERT_EQ(listener->Start(), 1);
    auto client = Announce(3);
    ASSERT_TRUE(client);
    size_t moved = 0;
    ASSERT_TRUE(WaitUntil([&]() { return owner_.type.load() == 3; }, 5000));
    const std::vector<uint8_t> shortRecord(11, 7);
    ASSERT_TRUE(client->Write(shortRecord.data(), shortRecord.size(), &moved, 2000));
    uint8_t request[12];
    int count = -1;
    EXPECT_EQ(listener->Read(request, 12, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(QuillonPipeListener, TerminateEndsAServedConnectionWithoutADisconnectionCallback) {
    std::unique_ptr<quillon::IPipeListener> listener(quillon::FactoryPipeListener::Build(&logger_, &owner_, kWideName));
    ASSERT_EQ(listener->Start(), 1);
    auto client = Announce(5);
    ASSERT_TRUE(client);
    size_t moved = 0;
    ASSERT_TRUE(WaitUntil([&]() { return owner_.type.load() == 5; }, 5000));
    const auto started = std::chrono::steady_clock::now();
    listener->Terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(owner_.disconnected.load(), 0);
    uint8_t buffer[4];
    EXPECT_FALSE(client->Read(buffer, 4, &moved, 2000));
}

// Serves its protocol inside OnClientTypeReceived, on the listener's own thread: echoes one 12-byte record
// reversed, then reads once more.
class InlineProtocolOwner : public RecordingOwner {
public:
    void OnClientTypeReceived(quillon::IPipeListener* listener) override {
        uid = listener->GetClientUserId();
        uint8_t record[12] = {};
        int count = -1;
        if (listener->Read(record, 12, &count) == 1 && count == 12) {
            std::reverse(record, record + 12);
            echoed = listener->Write(record, 12, &count) == 1 && count == 12;
        }
        secondRead = listener->Read(record, 12, &count);
        secondCount = count;
        RecordingOwner::OnClientTypeReceived(listener);
    }
    std::atomic<uint32_t> uid{0};
    std::atomic<bool> echoed{false};
    std::atomic<int> secondRead{-1};
    std::atomic<int> secondCount{-1};
};

TEST_F(QuillonPipeListener, AProtocolOnTheListenersThreadMovesItsRecordsOnThePipeItself) {
    InlineProtocolOwner owner;
    std::unique_ptr<quillon::IPipeListener> listener(quillon::FactoryPipeListener::Build(&logger_, &owner, kWideName));
    ASSERT_EQ(listener->Start(), 1);
    auto client = Announce(2);
    ASSERT_TRUE(client);
    size_t moved = 0;
    std::vector<uint8_t> record(12);
    for (size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<uint8_t>(i + 1);
    }
    ASSERT_TRUE(client->Write(record.data(), record.size(), &moved, 2000));
    uint8_t answer[16] = {};
    ASSERT_TRUE(client->Read(answer, sizeof answer, &moved, 5000));
    ASSERT_EQ(moved, 12u);
    EXPECT_EQ(answer[0], 12);
    EXPECT_EQ(answer[11], 1);
    // A record of the wrong size fails the read there too, and the failure ends the connection.
    const std::vector<uint8_t> shortRecord(5, 9);
    ASSERT_TRUE(client->Write(shortRecord.data(), shortRecord.size(), &moved, 2000));
    ASSERT_TRUE(WaitUntil([&]() { return owner.disconnected.load() == 1; }, 5000));
    EXPECT_TRUE(owner.echoed.load());
    EXPECT_EQ(owner.secondRead.load(), 0);
    EXPECT_EQ(owner.secondCount.load(), 0);
    EXPECT_EQ(owner.type.load(), 2);
    // The client's user id came with the connection.
    EXPECT_EQ(owner.uid.load(), static_cast<uint32_t>(::geteuid()));
    EXPECT_FALSE(client->Read(answer, sizeof answer, &moved, 2000));
}

// Records the system thread each connection was served on.
class ThreadRecordingOwner : public RecordingOwner {
public:
    void OnClientTypeReceived(quillon::IPipeListener* listener) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            threads.insert(static_cast<long>(::syscall(SYS_gettid)));
        }
        RecordingOwner::OnClientTypeReceived(listener);
    }
    std::mutex lock;
    std::set<long> threads;
};

size_t ThreadCount() {
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(tasks);
    }
    return count;
}

TEST_F(QuillonPipeListener, ListenersOneAfterAnotherReuseAThreadThatEndsWithTheLastListener) {
    const size_t threadsBefore = ThreadCount();
    // A listener of another pipe stays waiting throughout, as a server's next instance does.
    std::unique_ptr<quillon::IPipeListener> waiting(
        quillon::FactoryPipeListener::Build(&logger_, nullptr, u"\\\\.\\pipe\\QpipesListenerTestOther"));
    ASSERT_EQ(waiting->Start(), 1);
    ThreadRecordingOwner owner;
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<quillon::IPipeListener> listener(
            quillon::FactoryPipeListener::Build(&logger_, &owner, kWideName));
        ASSERT_EQ(listener->Start(), 1);
        auto client = Announce(static_cast<uint32_t>(round + 1));
        ASSERT_TRUE(client);
        ASSERT_TRUE(WaitUntil([&]() { return owner.type.load() == round + 1; }, 5000));
        listener->Stop(); // as a protocol ends its connection
        ASSERT_TRUE(WaitUntil([&]() { return owner.disconnected.load() == round + 1; }, 5000));
        listener.reset();
        EXPECT_LE(quillon::ListenerWorkers::Instance().WorkerCount(), 2u);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // its worker is idle again
    }
    // Every connection after the first was served by the thread of the one before.
    EXPECT_LE(owner.threads.size(), 2u);
    // With the last listener gone no worker is left, lingering or not.
    waiting.reset();
    EXPECT_EQ(quillon::ListenerWorkers::Instance().WorkerCount(), 0u);
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

class CountingClientOwner : public quillon::IPipeClientEvent {
public:
    void OnMessageReceived() override { ++messages; }
    std::atomic<int> messages{0};
};

TEST_F(QuillonPipeListener, ClientAnnouncesKindFourAndReportsEachMessage) {
    platform::PipeServerOptions options;
    options.access = platform::PipeAccess::LocalUsers;
    CountingClientOwner clientOwner;
    auto client = quillon::FactoryPipeClient::Build(&logger_, &clientOwner, kWideName);
    // The client starts before its server exists: it keeps trying.
    ASSERT_EQ(client->Start(), 1);
    auto server = platform::PipeServer::Create(kName, options);
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->Connect(5000));
    uint8_t kind[4] = {};
    size_t moved = 0;
    ASSERT_TRUE(server->Read(kind, 4, &moved, 5000));
    EXPECT_EQ(kind[0], 4);
    const auto one = Int32(1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(server->Write(one.data(), 4, &moved, 2000));
    }
    EXPECT_TRUE(WaitUntil([&]() { return clientOwner.messages.load() == 3; }, 5000));
    const auto started = std::chrono::steady_clock::now();
    client->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

} // namespace
