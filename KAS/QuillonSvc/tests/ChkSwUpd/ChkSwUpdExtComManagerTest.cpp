/*
 * These tests drive the update check's pipe server from the client end, over a real named pipe. A
 * client first sends a four-byte flow type as one message, then a twelve-byte record of three
 * little-endian integers, and reads back twelve bytes whose last four hold the result. Each
 * outcome is cross-checked against the manager's state, the registry values or the log. The
 * manager has to be initialised before the server, which is handed a pointer to it. The last test
 * uses its own server on a second pipe, with a flow builder that returns nothing.
 */
#include "ChkSwUpd/ChkSwUpdExtComManager.h"
#include "ChkSwUpd/ChkSwUpdManager.h"
#include "ExtCom/FactoryComFlowSupervisor.h"

#include "TempMachineRoot.h"
#include "tests/TestSupport.h"

#include "platform/PipeClient.h"
#include "platform/Registry.h"
#include "platform/WinError.h"
#include "centrepipes/LittleEndian.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using quillon::ChkSwUpdExtComManager;
using quillon::ChkSwUpdManager;
namespace reg = platform::registry;

namespace {

const char kKey[] = "Software\\Kyvern Duvo Printer\\KyvQLS\\ChkSwUpd";
const std::u16string kKeyW = u"Software\\Kyvern Duvo Printer\\KyvQLS\\ChkSwUpd";
const char kPipe[] = "\\\\.\\pipe\\ChkSwUpdExtComTest1";

// Widening to 64 bits leaves -1 free to mean "value not readable", since a stored DWORD can only
// give 0 to 4294967295.
int64_t Dword(const char* name) {
    uint32_t value = 0;
    return reg::GetDword(reg::Root::LocalMachine, kKey, name, &value) == platform::kErrorSuccess
               ? static_cast<int64_t>(value)
               : -1;
}

void PutInt(std::vector<uint8_t>* out, int32_t value) {
    const auto bytes = centrepipes::Le32Bytes(value);
    out->insert(out->end(), bytes.begin(), bytes.end());
}

// Opens the pipe (retrying while the next instance is being made), sends the flow type and the record.
std::unique_ptr<platform::PipeClient> Connect(int32_t flow, const char* pipe = kPipe) {
    std::unique_ptr<platform::PipeClient> client;
    quillontest::WaitUntil(
        [&] {
            uint32_t error = 0;
            client = platform::PipeClient::Open(pipe, 1000, &error);
            return client != nullptr;
        },
        5000);
    if (client == nullptr) {
        return nullptr;
    }
    // In message mode a read ends at a message boundary, so the byte count in Request shows
    // whether the whole answer came as one message.
    client->SetReadMode(platform::PipeReadMode::Message);
    std::vector<uint8_t> type;
    PutInt(&type, flow);
    size_t written = 0;
    if (!client->Write(type.data(), type.size(), &written, 2000)) {
        return nullptr;
    }
    return client;
}

// One request: the answer's result, or -1 when the server ended the connection without an answer.
int64_t Request(int32_t command, int32_t argument, int32_t flow = 6) {
    auto client = Connect(flow);
    if (client == nullptr) {
        // Kept apart from -1 so that a test expecting "no answer" cannot pass merely because the
        // pipe never opened.
        return -2;
    }
    std::vector<uint8_t> record;
    PutInt(&record, command);
    PutInt(&record, argument);
    // The third integer is the result slot: it goes out as 0, and the answer carries the result in
    // the same place, at offset 8.
    PutInt(&record, 0);
    size_t io = 0;
    client->Write(record.data(), record.size(), &io, 2000);
    uint8_t answer[12] = {};
    if (!client->Read(answer, sizeof(answer), &io, 5000) || io != sizeof(answer)) {
        return -1;
    }
    // Only the lowest byte of each echoed integer is compared, which is enough for the small
    // values used here: command 3 travels as 03 00 00 00.
    EXPECT_EQ(answer[0], static_cast<uint8_t>(command));
    EXPECT_EQ(answer[4], static_cast<uint8_t>(argument));
    return centrepipes::ReadLeInt32(answer, 8);
}

class ChkSwUpdExtComManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(manager_.Initialize("2.1.0.0", "http://127.0.0.1:1/KAS", "KAS", kKeyW));
        ASSERT_TRUE(server_.Initialize(&manager_));
    }

    // Members are destroyed in reverse order, so the server goes first, then the manager it points
    // to, then the logger and the temporary machine root. Keep the server last.
    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    ChkSwUpdManager manager_{&logger_};
    ChkSwUpdExtComManager server_{&logger_, kPipe, &quillon::FactoryComFlowSupervisor::Build};
};

} // namespace

TEST_F(ChkSwUpdExtComManagerTest, RecordsSwitchTheCheckOnAndOff) {
    EXPECT_EQ(Request(1, 1), 1);
    EXPECT_EQ(manager_.State(), 2);
    EXPECT_EQ(Dword("runStatus"), 1);
    EXPECT_EQ(Dword("runGlobalStatus"), 1);
    // A start while already running changes nothing and is answered with 0; the repeated stop
    // further down behaves the same way. Both are still answers, unlike the -1 of a dropped
    // connection.
    EXPECT_EQ(Request(1, 1), 0);
    EXPECT_EQ(Request(3, 0), 1);
    EXPECT_EQ(Request(2, 1), 1);
    EXPECT_EQ(manager_.State(), 3);
    EXPECT_EQ(Dword("runStatus"), 0);
    EXPECT_EQ(Dword("runGlobalStatus"), 0);
    EXPECT_EQ(Request(2, 1), 0);
    EXPECT_EQ(Request(3, 0), 1); // answered even when the check is not running
    EXPECT_TRUE(
        logger_.Contains("[CSUComFlowSupervisor] [Receive] [request enabling check sw update] [Send result] [pass]"));
    EXPECT_TRUE(server_.Initialize(&manager_) == false);
}

TEST_F(ChkSwUpdExtComManagerTest, UnknownCommandsAndOtherFlowsGetNoAnswer) {
    EXPECT_EQ(Request(4, 1), -1);
    EXPECT_EQ(Request(1, 1, 2), -1); // a printer flow is not served on this pipe
    // State 1 is what Initialize leaves behind. A start would have made it 2, so this shows that
    // neither request reached the manager.
    EXPECT_EQ(manager_.State(), 1);
    // A short record gets no answer either.
    auto client = Connect(6);
    ASSERT_NE(client, nullptr);
    // Command 1 and argument 1 are complete, but the third integer is missing: 8 bytes instead of
    // 12. Were the record accepted, the state would move to 2.
    uint8_t shortRecord[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    size_t io = 0;
    client->Write(shortRecord, sizeof(shortRecord), &io, 2000);
    uint8_t answer[12];
    EXPECT_FALSE(client->Read(answer, sizeof(answer), &io, 5000));
    EXPECT_EQ(manager_.State(), 1);
    // The pipe still serves.
    EXPECT_EQ(Request(1, 0), 1);
}

TEST_F(ChkSwUpdExtComManagerTest, RequestsAreServedByTheControlFlowAndOtherFlowsClosedAtOnce) {
    EXPECT_EQ(Request(1, 1), 1);
    EXPECT_TRUE(logger_.Contains("[CSUComFlowSupervisor] [Creating]"));
    for (int32_t flow : {0, 1, 2, 3, 7}) {
        auto client = Connect(flow);
        ASSERT_NE(client, nullptr) << flow;
        uint8_t answer[12];
        size_t io = 0;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(client->Read(answer, sizeof(answer), &io, 5000)) << flow;
        // The read itself may wait five seconds, so staying under two tells a connection closed by
        // the server from a read that merely timed out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << flow;
        // The server logs while the client runs on, so the line may appear slightly after the
        // client sees its connection end. Hence the wait instead of a single look.
        EXPECT_TRUE(quillontest::WaitUntil(
            [&] { return logger_.Contains("[ChkSwUpdExtComManager] [refused flow] [" + std::to_string(flow) + "]"); },
            2000))
            << flow;
    }
    // Refused flows must not even be built: a supervisor for one of them would have logged its
    // creation.
    EXPECT_FALSE(logger_.Contains("[SDKComFlowSupervisor] [Creating]"));
    EXPECT_FALSE(logger_.Contains("[LMComFlowSupervisor] [Creating]"));
    EXPECT_EQ(Request(2, 1), 1);
}

TEST_F(ChkSwUpdExtComManagerTest, TwoClientsAtOnceAreBothServed) {
    // The first client connects and holds its instance; the second is served meanwhile.
    auto idle = Connect(6);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(Request(1, 0), 1);
    std::vector<uint8_t> record;
    PutInt(&record, 2);
    PutInt(&record, 0);
    PutInt(&record, 0);
    size_t io = 0;
    ASSERT_TRUE(idle->Write(record.data(), record.size(), &io, 2000));
    uint8_t answer[12] = {};
    ASSERT_TRUE(idle->Read(answer, sizeof(answer), &io, 5000));
    EXPECT_EQ(answer[8], 1);
    // Both connections act on the same manager: the second client's command 1 took the state from
    // 1 to 2, and the first client's command 2 then took it to 3.
    EXPECT_EQ(manager_.State(), 3);
}

TEST(ChkSwUpdExtComManagerBuilder, FlowsComeFromTheBuilderItIsHanded) {
    // A builder that makes no flow: the client it was asked for gets no answer; a refused flow never reaches it.
    kyvtest::TempMachineRoot root;
    quillontest::CapturingLogger logger;
    ChkSwUpdManager manager{&logger};
    ASSERT_TRUE(manager.Initialize("2.1.0.0", "http://127.0.0.1:1/KAS", "KAS", kKeyW));
    // Atomic because the builder runs on a server thread while the test thread waits in its read.
    // Both are declared before the server, whose builder holds references to them.
    std::atomic<int> asked{0};
    std::atomic<uint32_t> lastFlow{0};
    const char pipe[] = "\\\\.\\pipe\\ChkSwUpdExtComTest2";
    ChkSwUpdExtComManager server{&logger, pipe, [&](quillon::ILogger*, uint32_t flow) {
                                     ++asked;
                                     lastFlow = flow;
                                     return std::unique_ptr<quillon::IComFlowSupervisor>();
                                 }};
    ASSERT_TRUE(server.Initialize(&manager));
    for (int32_t flow : {2, 6}) {
        auto client = Connect(flow, pipe);
        ASSERT_NE(client, nullptr) << flow;
        uint8_t answer[12];
        size_t io = 0;
        EXPECT_FALSE(client->Read(answer, sizeof(answer), &io, 5000)) << flow;
    }
    // Two clients connected but the builder was asked once: flow 2 was turned away before it, and
    // flow 6 was passed on and got a null supervisor.
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(lastFlow.load(), 6u);
    EXPECT_EQ(manager.State(), 1);
}
