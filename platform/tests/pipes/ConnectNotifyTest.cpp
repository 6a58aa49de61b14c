// A server instance told of its client by ConnectNotify instead of a thread waiting in Connect: when and on
// which thread the notice comes, instances served side by side and one after another, and Close against a
// notice that is waiting or under way.
#include "platform/MachineRoot.h"
#include "platform/NamedPipe.h"

#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using kyvtest::WaitUntil;

namespace {

constexpr const char kName[] = "\\\\.\\pipe\\KyvConnectNotifyTest";

PipeServerOptions MessageOptions() {
    PipeServerOptions options;
    options.type = PipeType::Message;
    options.readMode = PipeReadMode::Message;
    return options;
}

// Opens as the suite's clients do: a busy pipe (its next instance not made yet) is waited for, then tried again.
std::unique_ptr<PipeClient> OpenMessageClient() {
    uint32_t error = 0;
    auto client = PipeClient::Open(kName, 5000, &error);
    for (int attempt = 0; !client && error == kErrorPipeBusy && attempt < 10; ++attempt) {
        WaitNamedPipe(kName, 5000);
        client = PipeClient::Open(kName, 5000, &error);
    }
    if (client) {
        client->SetReadMode(PipeReadMode::Message);
    }
    return client;
}

// One message from the client answered by the instance with the same text, then one back to the client.
bool Exchange(PipeClient& client, PipeServer& server, const std::string& text) {
    char buffer[64];
    size_t got = 0;
    if (!client.Write(text.data(), text.size(), nullptr, 5000) || !server.Read(buffer, sizeof buffer, &got, 5000) ||
        std::string(buffer, got) != text || !server.Write(buffer, got, nullptr, 5000)) {
        return false;
    }
    return client.Read(buffer, sizeof buffer, &got, 5000) && std::string(buffer, got) == text;
}

// What a notice saw: how often it came, on which thread, and whether it had returned.
struct NoticeLog {
    std::atomic<int> calls{0};
    std::atomic<int> returned{0};
    std::atomic<bool> onCaller{false};
    std::thread::id caller = std::this_thread::get_id();

    std::function<void()> Notice(std::chrono::milliseconds linger = std::chrono::milliseconds(0)) {
        return [this, linger] {
            onCaller = std::this_thread::get_id() == caller;
            ++calls;
            std::this_thread::sleep_for(linger);
            ++returned;
        };
    }
};

class ConnectNotifyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PrepareMachineRoot()); }
    kyvtest::TempMachineRoot root_;
};

// One instance, one client: the notice comes once, on the acceptor's thread when the client comes later and
// on the caller's when it came first; Connect then reports the client, and the instance serves it.
struct ArrivalCase {
    const char* name;
    bool clientFirst;
};

class ConnectNotifyArrival : public ConnectNotifyTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ConnectNotifyArrival, TheNoticeComesOnceAndTheInstanceServesItsClient) {
    const ArrivalCase& c = GetParam();
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, MessageOptions(), &error);
    ASSERT_TRUE(server) << error;
    NoticeLog log;
    std::unique_ptr<PipeClient> client;
    if (c.clientFirst) {
        client = OpenMessageClient();
        ASSERT_TRUE(client);
        ASSERT_TRUE(WaitUntil([&] { return server->IsConnected(); }, 5000));
    }
    ASSERT_TRUE(server->ConnectNotify(log.Notice()));
    if (!c.clientFirst) {
        EXPECT_EQ(log.calls.load(), 0);
        client = OpenMessageClient();
        ASSERT_TRUE(client);
    }
    ASSERT_TRUE(WaitUntil([&] { return log.returned.load() == 1; }, 5000));
    EXPECT_EQ(log.onCaller.load(), c.clientFirst);
    EXPECT_FALSE(server->Connect(1000));
    EXPECT_EQ(GetLastError(), kErrorPipeConnected);
    EXPECT_TRUE(Exchange(*client, *server, "served"));
    // A notice is used once: once connected again, the instance's next client comes to a Connect.
    ASSERT_TRUE(server->Disconnect());
    auto connected =
        std::async(std::launch::async, [&] { return server->Connect(10000) ? kErrorSuccess : GetLastError(); });
    auto next = OpenMessageClient();
    ASSERT_TRUE(next);
    EXPECT_EQ(connected.get(), kErrorSuccess);
    EXPECT_TRUE(Exchange(*next, *server, "again"));
    EXPECT_EQ(log.calls.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ConnectNotifyArrival,
                         ::testing::Values(ArrivalCase{"ClientAfterTheNotice", false},
                                           ArrivalCase{"ClientBeforeTheNotice", true}),
                         [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

TEST_F(ConnectNotifyTest, NoticeIsRefusedWhenEmptyOrClosed) {
    auto server = PipeServer::Create(kName, MessageOptions());
    ASSERT_TRUE(server);
    EXPECT_FALSE(server->ConnectNotify(nullptr));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    server->Close();
    NoticeLog log;
    EXPECT_FALSE(server->ConnectNotify(log.Notice()));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

// A server as the broker runs one: the notice of each instance hands it to a worker, which makes the next
// instance (with its notice) as soon as its client is connected, then serves its client. Clients come while
// the one before is still served, and one after another; every one is served by its own instance.
class ChainServer {
public:
    ChainServer() : worker_([this] { Work(); }) { Arm(); }
    ~ChainServer() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
        for (auto& thread : serving_) {
            thread.join();
        }
    }
    int Notices() const { return notices_.load(); }

private:
    void Arm() {
        auto server = PipeServer::Create(kName, MessageOptions());
        ASSERT_TRUE(server);
        PipeServer* instance = server.get();
        {
            std::lock_guard<std::mutex> guard(lock_);
            instances_.push_back(std::move(server));
        }
        // Outside the lock: a client that came already is told of on this thread.
        instance->ConnectNotify([this, instance] {
            ++notices_;
            {
                std::lock_guard<std::mutex> handed(lock_);
                ready_.push_back(instance);
            }
            wake_.notify_all();
        });
    }
    void Work() {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [this] { return stopping_ || !ready_.empty(); });
            if (stopping_) {
                return;
            }
            PipeServer* instance = ready_.front();
            ready_.pop_front();
            guard.unlock();
            Arm();
            serving_.emplace_back([instance] {
                // Echoes until the client closes.
                char buffer[64];
                size_t got = 0;
                while (instance->Read(buffer, sizeof buffer, &got, 10000) &&
                       instance->Write(buffer, got, nullptr, 5000)) {
                }
                instance->Close();
            });
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::deque<PipeServer*> ready_;
    std::vector<std::unique_ptr<PipeServer>> instances_;
    std::vector<std::thread> serving_;
    std::atomic<int> notices_{0};
    std::thread worker_;
};

bool Echo(PipeClient& client, const std::string& text) {
    char buffer[64];
    size_t got = 0;
    return client.Transact(text.data(), text.size(), buffer, sizeof buffer, &got, 5000) &&
           std::string(buffer, got) == text;
}

TEST_F(ConnectNotifyTest, EachClientIsServedByTheInstanceItsNoticeHandedOn) {
    ChainServer server;
    // Side by side: every client stays connected while the next one comes.
    std::vector<std::unique_ptr<PipeClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(OpenMessageClient());
        ASSERT_TRUE(held.back()) << i;
    }
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_TRUE(Echo(*held[i], "held " + std::to_string(i)));
    }
    held.clear();
    // One after another, as a stream of short requests comes.
    constexpr int kInRow = 60;
    for (int i = 0; i < kInRow; ++i) {
        auto client = OpenMessageClient();
        ASSERT_TRUE(client) << i << ": " << GetLastError();
        ASSERT_TRUE(Echo(*client, "row " + std::to_string(i))) << i;
    }
    EXPECT_EQ(server.Notices(), 4 + kInRow);
}

// Close of an instance whose notice waits withdraws it: the notice never comes, and a later client finds the
// pipe absent. Close against a client that is being handed over returns only once the notice has returned,
// and no notice comes after Close.
TEST_F(ConnectNotifyTest, CloseWithdrawsAWaitingNoticeAndOutwaitsOneUnderWay) {
    {
        auto server = PipeServer::Create(kName, MessageOptions());
        ASSERT_TRUE(server);
        NoticeLog log;
        ASSERT_TRUE(server->ConnectNotify(log.Notice()));
        server->Close();
        uint32_t error = 0;
        EXPECT_FALSE(PipeClient::Open(kName, 1000, &error));
        EXPECT_EQ(error, kErrorFileNotFound);
        EXPECT_EQ(log.calls.load(), 0);
    }
    // Another instance keeps the name served, so that Close does not end the acceptor (whose end would hide a
    // notice under way); an instance with a notice takes the client before it.
    auto keeper = PipeServer::Create(kName, MessageOptions());
    ASSERT_TRUE(keeper);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto server = PipeServer::Create(kName, MessageOptions());
        ASSERT_TRUE(server);
        NoticeLog log;
        ASSERT_TRUE(server->ConnectNotify(log.Notice(std::chrono::milliseconds(5))));
        std::thread opener([] { PipeClient::Open(kName, 1000); });
        if (round % 2 == 1) {
            WaitUntil([&] { return log.calls.load() > 0; }, 1000); // the notice is under way
        }
        server->Close();
        const int calls = log.calls.load();
        EXPECT_EQ(log.returned.load(), calls);
        opener.join();
        EXPECT_EQ(log.calls.load(), calls);
        EXPECT_LE(calls, 1);
        keeper->Disconnect(); // it may have taken the client after Close
    }
}

} // namespace
