// The pipe listener (one server instance, first value, fixed-size requests) and the pipe client (kind 4,
// reconnecting, one callback per 4-byte message), against real platform pipes in a private machine root.
#include "PipeListener/FactoryPipeClient.h"
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/ListenerWorkers.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "centrepipes/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
        // Its worker is idle again before the next listener reserves one.
        ASSERT_TRUE(WaitUntil([]() { return quillon::ListenerWorkers::Instance().IdleCount() == 1; }, 5000));
    }
    // Every connection after the first was served by the thread of the one before.
    EXPECT_LE(owner.threads.size(), 2u);
    // With the last listener gone no worker is left, lingering or not.
    waiting.reset();
    EXPECT_EQ(quillon::ListenerWorkers::Instance().WorkerCount(), 0u);
    // A joined thread may still be listed for a moment: the kernel wakes the joiner as the thread exits, and
    // removes its entry just after.
    EXPECT_TRUE(WaitUntil([&]() { return ThreadCount() == threadsBefore; }, 5000))
        << ThreadCount() << " threads, " << threadsBefore << " before";
}

// A listener still waiting for its client, ended each way an owner ends one: Stop reports the end of the
// connection that never came, on a worker and not on the caller's thread; Terminate and the destructor report
// nothing. Each returns at once, and leaves the pipe absent and no worker behind.
struct WaitingEndCase {
    const char* name;
    void (*end)(std::unique_ptr<quillon::IPipeListener>& listener);
    int disconnections;
};

class WaitingListenerEnd : public QuillonPipeListener, public ::testing::WithParamInterface<WaitingEndCase> {};

class ThreadOfDisconnection : public RecordingOwner {
public:
    void OnClientDisconnected(quillon::IPipeListener* listener) override {
        onCaller = std::this_thread::get_id() == caller;
        RecordingOwner::OnClientDisconnected(listener);
    }
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> onCaller{false};
};

TEST_P(WaitingListenerEnd, EndsAtOnceWithItsPipe) {
    const WaitingEndCase& c = GetParam();
    ThreadOfDisconnection owner;
    std::unique_ptr<quillon::IPipeListener> listener(quillon::FactoryPipeListener::Build(&logger_, &owner, kWideName));
    ASSERT_EQ(listener->Start(), 1);
    ASSERT_TRUE(WaitUntil([&]() { return platform::WaitNamedPipe(kName, 100); }, 5000));
    const auto started = std::chrono::steady_clock::now();
    c.end(listener);
    if (c.disconnections > 0) {
        EXPECT_TRUE(WaitUntil([&]() { return owner.disconnected.load() == c.disconnections; }, 5000));
        EXPECT_FALSE(owner.onCaller.load());
    }
    listener.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(owner.disconnected.load(), c.disconnections);
    EXPECT_EQ(owner.connected.load(), 0);
    uint32_t error = 0;
    EXPECT_FALSE(platform::PipeClient::Open(kName, 1000, &error));
    EXPECT_EQ(error, platform::kErrorFileNotFound);
    EXPECT_EQ(quillon::ListenerWorkers::Instance().WorkerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WaitingListenerEnd,
    ::testing::Values(WaitingEndCase{"Stop", [](std::unique_ptr<quillon::IPipeListener>& l) { l->Stop(); }, 1},
                      WaitingEndCase{"Terminate", [](std::unique_ptr<quillon::IPipeListener>& l) { l->Terminate(); },
                                     0},
                      WaitingEndCase{"Destroy", [](std::unique_ptr<quillon::IPipeListener>& l) { l.reset(); }, 0}),
    [](const ::testing::TestParamInfo<WaitingEndCase>& info) { return info.param.name; });

// Makes the next listener as soon as a client is connected, as the centre's pipe servers do. Each
// connection's protocol answers one 8-byte record with its bytes reversed; a client of type kHeld is first
// kept until Release, so that the clients after it come while it is being served.
class ChainOwner : public RecordingOwner {
public:
    static constexpr int kHeld = 9;

    ChainOwner(quillon::ILogger* logger) : logger_(logger) {}
    ~ChainOwner() override {
        Release();
        std::vector<std::unique_ptr<quillon::IPipeListener>> listeners;
        {
            std::lock_guard<std::mutex> guard(lock_);
            listeners.swap(listeners_);
        }
        for (auto& listener : listeners) {
            listener->Terminate();
        }
    }
    bool Next() {
        std::unique_ptr<quillon::IPipeListener> listener(quillon::FactoryPipeListener::Build(logger_, this, kWideName));
        std::lock_guard<std::mutex> guard(lock_);
        if (!listener || listener->Start() != 1) {
            return false;
        }
        listeners_.push_back(std::move(listener));
        return true;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            released_ = true;
        }
        wake_.notify_all();
    }
    void OnClientConnected(quillon::IPipeListener* listener) override {
        Next();
        RecordingOwner::OnClientConnected(listener);
    }
    void OnClientTypeReceived(quillon::IPipeListener* listener) override {
        if (listener->GetClientType() == kHeld) {
            ++held;
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [this] { return released_; });
        }
        uint8_t record[8] = {};
        int count = 0;
        if (listener->Read(record, 8, &count) == 1) {
            std::reverse(record, record + 8);
            if (listener->Write(record, 8, &count) == 1) {
                ++served;
            }
        }
        listener->Stop();
    }
    std::atomic<int> held{0};
    std::atomic<int> served{0};

private:
    quillon::ILogger* logger_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool released_ = false;
    std::vector<std::unique_ptr<quillon::IPipeListener>> listeners_;
};

// One record through a connection of the given type: true when it came back reversed.
bool Reversed(platform::PipeClient& client, uint8_t seed) {
    uint8_t record[8];
    for (uint8_t i = 0; i < 8; ++i) {
        record[i] = static_cast<uint8_t>(seed + i);
    }
    uint8_t answer[16] = {};
    size_t moved = 0;
    return client.Write(record, 8, &moved, 2000) && client.Read(answer, sizeof answer, &moved, 5000) && moved == 8 &&
           answer[0] == static_cast<uint8_t>(seed + 7) && answer[7] == seed;
}

TEST_F(QuillonPipeListener, ClientsAreServedWhileOneIsHeldAndOneAfterAnother) {
    {
        ChainOwner owner(&logger_);
        ASSERT_TRUE(owner.Next());
        auto heldClient = Announce(ChainOwner::kHeld);
        ASSERT_TRUE(heldClient);
        ASSERT_TRUE(WaitUntil([&]() { return owner.held.load() == 1; }, 5000));
        // While the first connection is held, others come to the next listeners and are served.
        constexpr int kInRow = 30;
        for (int i = 0; i < kInRow; ++i) {
            SCOPED_TRACE(i);
            auto client = Announce(2);
            ASSERT_TRUE(client);
            ASSERT_TRUE(Reversed(*client, static_cast<uint8_t>(i)));
        }
        EXPECT_TRUE(WaitUntil([&]() { return owner.served.load() == kInRow; }, 5000));
        owner.Release();
        EXPECT_TRUE(Reversed(*heldClient, 100));
        EXPECT_TRUE(WaitUntil([&]() { return owner.disconnected.load() == kInRow + 1; }, 5000));
        EXPECT_EQ(owner.connected.load(), kInRow + 1);
    }
    // With the last listener gone, the next one's reserved worker is gone as well.
    EXPECT_EQ(quillon::ListenerWorkers::Instance().WorkerCount(), 0u);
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
