// Flows 3 and 6 on a real pipe listener: one fixed-size request per connection, answered as their peers expect.
#include "ChkSwUpd/IChkSwUpdManager.h"
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "Notification/IGloNotExtComManager.h"
#include "PipeListener/FactoryPipeListener.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"
#include "platform/PipeClient.h"
#include "centrepipes/LittleEndian.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

using quillontest::WaitUntil;

namespace {

// The client opens this narrow spelling while FlowServer passes the same name as a UTF-16 literal,
// so both must change together.
const std::string kPipe = "\\\\.\\pipe\\QpipesControlFlow";

// Stands in for the update manager: it records what the flow passes and returns canned results.
// The counters are atomic because the flow calls in while the test thread is busy as the client;
// startResult is plain and is set before a server exists.
class FakeUpdateManager : public quillon::IChkSwUpdManager {
public:
    bool Initialize(const std::string&, const std::string&, const std::string&, const std::u16string&) override {
        return true;
    }
    int Start(int global) override {
        lastArgument = global;
        return startResult;
    }
    int Stop(int global) override {
        lastArgument = global;
        return 0;
    }
    void ExcludeCurrentUpd() override { ++excluded; }
    int IsGlobalStatusUndefined() override { return 0; }
    int IsGlobalStatusEnabled() override { return 0; }
    std::atomic<int> lastArgument{-1};
    std::atomic<int> excluded{0};
    int startResult = 1;
};

class FakeNotificationManager : public quillon::IGloNotExtComManager {
public:
    int Initialize() override { return 1; }
    int SendNotification(int32_t kind, const uint8_t*, int size) override {
        lastKind = kind;
        lastSize = size;
        // Only kind 5 counts as taken, which lets one fake produce both answers of the flow.
        return kind == 5 ? 1 : 0;
    }
    std::atomic<int> lastKind{0};
    std::atomic<int> lastSize{0};
};

// Runs one flow per connection, as the pipe servers do, with the given collaborators.
class FlowServer : public quillon::IPipeListenerEvent {
public:
    FlowServer(quillon::ILogger* logger, quillon::IGloNotExtComManager* notifications,
               quillon::IChkSwUpdManager* updates)
        : logger_(logger), notifications_(notifications), updates_(updates) {
        // Built and started last, when the collaborators are already stored, because a client may
        // connect and call back as soon as the listener runs.
        listener_ = quillon::FactoryPipeListener::Build(logger, this, u"\\\\.\\pipe\\QpipesControlFlow");
        listener_->Start();
    }
    ~FlowServer() override {
        // The listener is terminated before the flow that uses it goes. The explicit reset matters
        // too: listener_ is declared after flow_, so by member order alone it would be destroyed
        // first, under a flow still holding its pointer.
        listener_->Terminate();
        flow_.reset();
    }
    void OnClientConnected(quillon::IPipeListener*) override {}
    void OnClientDisconnected(quillon::IPipeListener*) override {}
    void OnClientTypeReceived(quillon::IPipeListener* listener) override {
        // The flow number the client sent first selects the supervisor. The factory returns null
        // for a number it does not know, and then no flow starts. The three null arguments are
        // collaborators these tests do not supply.
        flow_ = quillon::FactoryComFlowSupervisor::Build(logger_, static_cast<uint32_t>(listener->GetClientType()));
        if (flow_) {
            flow_->Start(listener, nullptr, nullptr, nullptr, notifications_, updates_);
        }
    }

private:
    quillon::ILogger* logger_;
    quillon::IGloNotExtComManager* notifications_;
    quillon::IChkSwUpdManager* updates_;
    std::unique_ptr<quillon::IComFlowSupervisor> flow_;
    std::unique_ptr<quillon::IPipeListener> listener_;
};

// Writes the flow number and the request; returns the answer's bytes (empty when none came).
std::vector<uint8_t> Exchange(uint32_t flow, const std::vector<uint8_t>& request, size_t answerSize) {
    std::unique_ptr<platform::PipeClient> client;
    // The lambda both stores the client and tests it, so opening is retried for up to 3 seconds
    // while the listener gets its pipe ready.
    WaitUntil([&]() { return (client = platform::PipeClient::Open(kPipe, 500)) != nullptr; }, 3000);
    if (!client) {
        return {};
    }
    // In message mode one read returns one message, so the byte count below is the size of a
    // single answer.
    client->SetReadMode(platform::PipeReadMode::Message);
    // The flow number travels as four little-endian bytes with only the lowest filled, so it must
    // stay below 256.
    const uint8_t first[4] = {static_cast<uint8_t>(flow), 0, 0, 0};
    size_t moved = 0;
    client->Write(first, 4, &moved, 2000);
    client->Write(request.data(), request.size(), &moved, 2000);
    // The 16 spare bytes make an overlong answer show up in the size: with 12 expected the buffer
    // holds 28, and a 16-byte answer would return as 16.
    std::vector<uint8_t> answer(answerSize + 16);
    if (!client->Read(answer.data(), answer.size(), &moved, 3000)) {
        return {};
    }
    answer.resize(moved);
    return answer;
}

// Packs three integers into a 12-byte little-endian record; Request(3, 0, 77) starts 03 00 00 00
// and has 77 in byte 8.
std::vector<uint8_t> Request(int32_t a, int32_t b, int32_t c) {
    std::vector<uint8_t> out;
    for (int32_t v : {a, b, c}) {
        const auto bytes = centrepipes::Le32Bytes(v);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

TEST(QuillonControlFlows, UpdateControlAnswersWithTheManagersResult) {
    kyvtest::TempMachineRoot root;
    quillontest::CapturingLogger logger;
    FakeUpdateManager updates;
    // Differs from the fake's default of 1, so the 0 expected for command 1 must come from the
    // manager.
    updates.startResult = 0;
    const struct {
        int32_t command;
        int32_t argument;
        size_t answerSize; // 0: no answer
        uint8_t result;
    } cases[] = {{1, 1, 12, 0}, {2, 0, 12, 0}, {3, 0, 12, 1}, {9, 0, 0, 0}};
    // Each row gets its own server on the same pipe name; the previous one is terminated at the
    // end of its iteration, before the next is built.
    for (const auto& row : cases) {
        FlowServer server(&logger, nullptr, &updates);
        const auto answer = Exchange(6, Request(row.command, row.argument, 77), 12);
        ASSERT_EQ(answer.size(), row.answerSize) << row.command;
        if (row.answerSize != 0) {
            EXPECT_EQ(answer[0], row.command);
            // Byte 8 is the low byte of the third integer. The request carried 77 there, so a
            // request merely echoed back would fail.
            EXPECT_EQ(answer[8], row.result) << row.command;
        }
    }
    // Command 3 alone reaches ExcludeCurrentUpd, so four rows leave a count of 1.
    EXPECT_EQ(updates.excluded.load(), 1);
    {
        // An 11-byte request gets no answer.
        FlowServer server(&logger, nullptr, &updates);
        auto shortRequest = Request(3, 0, 0);
        shortRequest.pop_back();
        EXPECT_TRUE(Exchange(6, shortRequest, 12).empty());
    }
    // The shortened request still had its command field 3 intact, yet the count stays at 1: the
    // command is not carried out on a partial record.
    EXPECT_EQ(updates.excluded.load(), 1);
}

TEST(QuillonControlFlows, NotificationFlowAnswersOneWhenAClientTookTheRecord) {
    kyvtest::TempMachineRoot root;
    quillontest::CapturingLogger logger;
    FakeNotificationManager notifications;
    // The two kinds cover both results, 1 for the kind the fake accepts and 0 for the other. 2026
    // does not fit in one byte, so the lastKind check also shows that the whole integer is
    // decoded.
    for (int32_t kind : {5, 2026}) {
        FlowServer server(&logger, &notifications, nullptr);
        const auto answer = Exchange(3, Request(kind, 1, 968), 4);
        ASSERT_EQ(answer.size(), 4u);
        EXPECT_EQ(answer[0], kind == 5 ? 1 : 0);
        EXPECT_EQ(notifications.lastKind.load(), kind);
        // The size is that of the entire 12-byte request, with the leading kind included.
        EXPECT_EQ(notifications.lastSize.load(), 12);
    }
    // A short request fails the listener's read, which ends the connection: the sender sees no answer (-1).
    FlowServer server(&logger, &notifications, nullptr);
    // The loop left 12 here; cleared, the value shows below whether the manager was called for the
    // short request.
    notifications.lastSize = 0;
    EXPECT_TRUE(Exchange(3, std::vector<uint8_t>(5, 0), 4).empty());
    EXPECT_EQ(notifications.lastSize.load(), 0);
}

} // namespace
