// The printer's broker pipe: one waiting instance at a time, flows 1 and 2 only, bounded shutdown.
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "ExtCom/FactoryExtComManager.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"
#include "platform/PipeClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <memory>
#include <vector>

using quillontest::WaitUntil;

namespace {

const std::string kBrokerPipe = "\\\\.\\pipe\\ExtComQP-ID-1";

// Connects and announces a flow number, or returns null when no pipe instance could be opened
// within 5 seconds. The caller owns the connection, and destroying the client hangs up. The write
// is not checked here, so tests judge the outcome by the log or by a read.
std::unique_ptr<platform::PipeClient> ConnectFlow(uint32_t flow) {
    std::unique_ptr<platform::PipeClient> client;
    WaitUntil(
        [&]() {
            client = platform::PipeClient::Open(kBrokerPipe, 1000);
            return client != nullptr;
        },
        5000);
    if (client) {
        client->SetReadMode(platform::PipeReadMode::Message);
        const uint8_t value[4] = {static_cast<uint8_t>(flow), 0, 0, 0};
        size_t moved = 0;
        client->Write(value, 4, &moved, 2000);
    }
    return client;
}

// The broker is declared last and therefore destroyed first, while the logger it was given and the
// temporary root still exist.
class QuillonExtComManager : public ::testing::Test {
protected:
    void SetUp() override {
        broker_ = quillon::FactoryExtComManager::Build(&logger_, u"\\\\.\\pipe\\ExtComQP-ID-1");
        ASSERT_TRUE(broker_);
        ASSERT_EQ(broker_->Initialize(nullptr, nullptr, nullptr, nullptr), 1);
        // A second Initialize on a running broker answers 0, and the tests then go on with the
        // first one's listeners.
        EXPECT_EQ(broker_->Initialize(nullptr, nullptr, nullptr, nullptr), 0);
    }
    std::string Dump() {
        std::string text;
        for (const auto& line : logger_.Messages()) {
            text += line + "\n";
        }
        return text;
    }
    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    std::unique_ptr<quillon::IExtComManager> broker_;
};

// The factory can build flows 3 and 6 as well, so their refusal has to come from the broker
// itself.
TEST_F(QuillonExtComManager, FlowNumbersOutsideOneAndTwoAreRefused) {
    for (uint32_t flow : {0u, 3u, 4u, 5u, 6u, 99u}) {
        auto client = ConnectFlow(flow);
        ASSERT_TRUE(client) << flow;
        uint8_t buffer[4];
        size_t moved = 0;
        // The connection is closed at once: the read fails well before any time-out.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(client->Read(buffer, 4, &moved, 5000)) << flow;
        // The read allows 5 seconds, so failing within 2 tells a closed connection from a read
        // that merely timed out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << flow;
        // The refusal is logged on the broker's side, at no fixed moment relative to the client's
        // failed read, hence the polling.
        EXPECT_TRUE(WaitUntil(
            [&]() { return logger_.Contains("[ExtComManager] [refused flow] [" + std::to_string(flow) + "]"); }, 2000))
            << flow << Dump();
    }
    EXPECT_FALSE(logger_.Contains("[LMComFlowSupervisor] [Creating]"));
}

// The second client connects while the first is still held, so the broker must offer a new
// instance once one is taken. Flow 1 shows up in the log as LMComFlowSupervisor and flow 2 as
// SDKComFlowSupervisor.
TEST_F(QuillonExtComManager, ClientsOneAfterTheOtherEachGetTheirFlow) {
    auto first = ConnectFlow(1);
    auto second = ConnectFlow(2);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(WaitUntil(
        [&]() {
            return logger_.Contains("[LMComFlowSupervisor] [Creating]") &&
                   logger_.Contains("[SDKComFlowSupervisor] [Creating]");
        },
        5000));
    // Each flow is deleted when its connection ends.
    first.reset();
    second.reset();
    EXPECT_TRUE(WaitUntil(
        [&]() {
            return logger_.Contains("[LMComFlowSupervisor] [Destructing]") &&
                   logger_.Contains("[SDKComFlowSupervisor] [Destructing]");
        },
        5000));
    // A further client still finds a waiting instance.
    auto third = ConnectFlow(2);
    EXPECT_TRUE(third);
}

// Messages that contain text.
size_t Count(const quillontest::CapturingLogger& logger, const std::string& text) {
    size_t count = 0;
    for (const auto& line : logger.Messages()) {
        // Counts messages, not occurrences: a line holding the text twice adds one.
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Threads of this process now.
size_t ThreadCount() {
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            // Every thread has a directory named by its number here, so skipping names that start
            // with a dot leaves out only "." and "..". The calling thread is counted too, and a
            // folder that cannot be opened gives 0.
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(tasks);
    }
    return count;
}

TEST_F(QuillonExtComManager, EachConnectionCostsOneThreadThatAlsoServesItsFlow) {
    // Clients whose flows wait for their first record: each connection is held by the listener thread that
    // accepted it, which runs the flow as well; the broker adds no thread per flow.
    std::vector<std::unique_ptr<platform::PipeClient>> clients;
    clients.push_back(ConnectFlow(2));
    ASSERT_TRUE(WaitUntil([&]() { return Count(logger_, "[SDKComFlowSupervisor] [Creating]") == 1; }, 5000));
    // Taken only after the first flow is logged, so the baseline already includes the thread
    // holding that client.
    const size_t before = ThreadCount();
    for (int i = 0; i < 4; ++i) {
        // Flows alternate 1, 2, 1, 2; with the first client's flow 2 that makes three SDK and two
        // LM flows, the counts awaited below.
        clients.push_back(ConnectFlow(i % 2 == 0 ? 1 : 2));
        ASSERT_TRUE(clients.back());
    }
    ASSERT_TRUE(WaitUntil(
        [&]() {
            return Count(logger_, "[SDKComFlowSupervisor] [Creating]") == 3 &&
                   Count(logger_, "[LMComFlowSupervisor] [Creating]") == 2;
        },
        5000))
        << Dump();
    // Four further clients add four threads. A separate thread for each flow would have added
    // eight.
    EXPECT_EQ(ThreadCount(), before + 4);
    // Leaving clients take their threads with them.
    clients.clear();
    // All five clients leave, but the baseline contained only the first one's thread, so the count
    // falls to one below it.
    EXPECT_TRUE(WaitUntil([&]() { return ThreadCount() == before - 1; }, 5000)) << ThreadCount() << " " << before;
}

// The two clients leave the broker in different waits: one has named its flow and sends no record,
// the other has connected without sending even a flow number. Destruction has to end both waits
// within 2 seconds, although neither client hangs up.
TEST_F(QuillonExtComManager, DestroyingTheBrokerWithConnectedClientsIsBounded) {
    auto idle = ConnectFlow(1);
    std::unique_ptr<platform::PipeClient> silent;
    ASSERT_TRUE(WaitUntil([&]() { return (silent = platform::PipeClient::Open(kBrokerPipe, 1000)) != nullptr; }, 5000));
    const auto started = std::chrono::steady_clock::now();
    broker_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    uint32_t error = 0;
    // With the broker gone no instance of the pipe is left, so opening it fails even while the old
    // clients still exist.
    EXPECT_FALSE(platform::PipeClient::Open(kBrokerPipe, 500, &error));
}

// The factory's range is wider than the broker's, which takes only 1 and 2. Any other number from
// 0 to 9 gives null, so callers must test the result before starting the flow.
TEST(QuillonComFlowFactory, BuildsFlowsOneTwoThreeAndSixOnly) {
    quillontest::CapturingLogger logger;
    for (uint32_t flow = 0; flow < 10; ++flow) {
        std::unique_ptr<quillon::IComFlowSupervisor> built(quillon::FactoryComFlowSupervisor::Build(&logger, flow));
        const bool expected = flow == 1 || flow == 2 || flow == 3 || flow == 6;
        EXPECT_EQ(built != nullptr, expected) << flow;
    }
}

} // namespace
