// SetUpdateCheck and its pipe client against a small stand-in for the centre service's update-control pipe:
// a message pipe that reads the flow number and one 12-byte record, and answers one record.
#include "FactoryQLComCSU.h"
#include "../ILogger.h"
#include "QLComCSU.h"

#include "TempMachineRoot.h"
#include "ToolRunner.h"
#include "centrepipes/SwUpdControlRecord.h"

#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace swupdcheck;
using tooltest::RunTool;
using tooltest::ToolResult;

namespace {

// The stand-in: serves one connection. answerResult >= 0 answers the record with that result; -1 closes the
// flow without an answer (as the service does for an unknown command).
class FakeControlPipe {
public:
    // The pipe is created here and not on the thread, so it exists before the test starts its
    // client. If that fails, the test is marked as failed and Serve returns at once on the null
    // server.
    FakeControlPipe(const std::string& suffix, int answerResult) : answerResult_(answerResult) {
        uint32_t error = 0;
        server_ = platform::PipeServer::Create(std::string(kSwUpdPipeBaseName) + suffix, platform::PipeServerOptions(),
                                               &error);
        EXPECT_TRUE(server_) << error;
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeControlPipe() { Stop(); }

    // Ends the serving thread and waits for it. It may be called repeatedly, since a joined thread
    // is no longer joinable; Connected, Received and the destructor all rely on this. Call it
    // after the client has finished, because the stop event is handed to the waits in Connect and
    // Flush.
    void Stop() {
        stop_->Set();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool Connected() {
        Stop();
        return connected_;
    }
    // The flow number and the record as received.
    std::vector<uint8_t> Received() {
        // The vector has no lock. Joining the thread first is what makes reading it here sound and
        // its content final.
        Stop();
        return received_;
    }

private:
    void Serve() {
        // A client that came before Connect was called is connected all the same.
        if (!server_ ||
            (!server_->Connect(20000, {stop_.get()}) && platform::GetLastError() != platform::kErrorPipeConnected)) {
            return;
        }
        // Set before any read, so that a client which opens the pipe and sends nothing is noticed
        // too.
        connected_ = true;
        uint8_t flow[4];
        uint8_t record[centrepipes::kSwUpdControlRecordSize];
        size_t n = 0;
        if (!server_->Read(flow, sizeof flow, &n, 10000) || n != 4) {
            return;
        }
        // Stored in two steps: a client that breaks off after the flow number leaves 4 bytes here,
        // a complete request 16.
        received_.assign(flow, flow + 4);
        if (!server_->Read(record, sizeof record, &n, 10000) || n != sizeof record) {
            return;
        }
        received_.insert(received_.end(), record, record + sizeof record);
        // With -1 the connection is closed without a record, so the client's read fails instead of
        // returning a result.
        if (answerResult_ >= 0) {
            // The answer repeats the received command and argument; the result is the one field
            // that changes.
            centrepipes::SwUpdControlRecord answer = centrepipes::SwUpdControlRecord::Decode(record);
            answer.result = answerResult_;
            const auto bytes = answer.Encode();
            server_->Write(bytes.data(), bytes.size(), &n, 10000);
            // Disconnecting a Windows pipe discards data the client has not read yet, so the
            // answer is flushed first.
            server_->Flush(10000, {stop_.get()});
        }
        server_->Disconnect();
    }

    int answerResult_;
    std::unique_ptr<platform::PipeServer> server_;
    std::unique_ptr<platform::Event> stop_ = platform::Event::CreateUnnamed(true, false);
    std::atomic<bool> connected_{false};
    std::vector<uint8_t> received_;
    std::thread thread_;
};

// Builds the 16 bytes a client should send. The flow number is spelled out as 6 instead of taken
// from the constant, so a change of that constant makes the tests fail. The result field keeps the
// record's default, which has to equal the 0 that RunCommand sends.
std::vector<uint8_t> Wire(int32_t command, int32_t argument) {
    std::vector<uint8_t> bytes = {6, 0, 0, 0};
    centrepipes::SwUpdControlRecord record;
    record.command = command;
    record.argument = argument;
    const auto encoded = record.Encode();
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    return bytes;
}

// Formats each message as a real logger would and keeps it as UTF-8, so a test can compare whole
// lines. The lock keeps the promise of ILogger that logging is thread-safe, and Lines returns a
// copy made under it.
class RecordingLogger : public ILogger {
public:
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(platform::Utf16ToUtf8(platform::WinFormatArgsW(format, args, count)));
    }
    bool IsEnabled() const override { return true; }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class SetUpdateCheckTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side apart, and the counter separates
    // the pipes within one test: process 4242 gets Test4242_1, then Test4242_2. Gtest builds a new
    // fixture for each test, so the counter starts again at 1, by which time the earlier test's
    // pipes are gone.
    std::string Suffix() { return "Test" + std::to_string(::getpid()) + "_" + std::to_string(++counter_); }

    kyvtest::TempMachineRoot root_;
    int counter_ = 0;
};

} // namespace

TEST_F(SetUpdateCheckTest, SwitchesTheUpdateCheckOnAndOff) {
    {
        const std::string suffix = Suffix();
        FakeControlPipe service(suffix, 1);
        ToolResult r = RunTool("SetUpdateCheck", {"1", suffix});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        // Received stops the service, so it is asked after the tool has ended.
        EXPECT_EQ(service.Received(), Wire(centrepipes::kSwUpdCommandEnable, 1));
    }
    {
        const std::string suffix = Suffix();
        FakeControlPipe service(suffix, 1);
        // Leading zeros are allowed, so "00" switches off. The argument field is 1 for this
        // command too; the command number alone tells on from off.
        ToolResult r = RunTool("SetUpdateCheck", {"00", suffix});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(service.Received(), Wire(centrepipes::kSwUpdCommandDisable, 1));
    }
}

// Covers both ways to fail after connecting: with 0 the exchange completes and RunCommand rejects
// the result, with -1 Exchange gets no answer. Both give exit code 2, and the request bytes show
// that the command did arrive.
TEST_F(SetUpdateCheckTest, AServiceThatDidNotDoItIsAFailure) {
    for (int answer : {0, -1}) {
        const std::string suffix = Suffix();
        FakeControlPipe service(suffix, answer);
        ToolResult r = RunTool("SetUpdateCheck", {"1", suffix});
        EXPECT_EQ(r.exitCode, 2) << answer;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("SetUpdateCheck: "), std::string::npos);
        EXPECT_EQ(service.Received(), Wire(centrepipes::kSwUpdCommandEnable, 1));
    }
}

TEST_F(SetUpdateCheckTest, BadArgumentsEndWithOneAndOpenNoPipe) {
    const std::string suffix = Suffix();
    // A service is listening during the bad calls, so that a tool which connected in spite of its
    // arguments would be seen.
    FakeControlPipe service(suffix, 1);
    // The last case fails on length: the base name has 23 characters, and 23 + 500 = 523 is more
    // than 511.
    const std::vector<std::vector<std::string>> cases = {{},
                                                         {"1"},
                                                         {"2", suffix},
                                                         {"-1", suffix},
                                                         {"x", suffix},
                                                         {"1x", suffix},
                                                         {"1", suffix, "extra"},
                                                         {"1", std::string(500, 'S')}};
    for (const auto& args : cases) {
        ToolResult r = RunTool("SetUpdateCheck", args);
        EXPECT_EQ(r.exitCode, 1) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out, "");
    }
    // Connected stops the waiting service first, so the test need not sit out the 20 s connect
    // limit.
    EXPECT_FALSE(service.Connected());
}

TEST_F(SetUpdateCheckTest, ClientExcludesTheOfferedUpdateAndLogsItsSteps) {
    RecordingLogger logger;
    const std::string suffix = Suffix();
    {
        // The answer 7 shows that a result need not be 1 to count as success.
        FakeControlPipe service(suffix, 7);
        std::unique_ptr<IQLComCSU> client = FactoryQLComCSU::Build(&logger, suffix);
        ASSERT_TRUE(client);
        EXPECT_TRUE(client->ExcludeSwUpd());
        EXPECT_EQ(client->LastFailure(), "");
        EXPECT_EQ(service.Received(), Wire(centrepipes::kSwUpdCommandExclude, 0));
    }
    // Compared after the block has ended, because the client logs its last line when it is
    // destroyed. A single opened line and no error line show that the first attempt reached the
    // pipe.
    EXPECT_EQ(logger.Lines(), (std::vector<std::string>{
                                  "[INFO   ] Building QLComCSU {FactoryQLComCSU::Build}",
                                  "[INFO   ] [QLComCSU] [Creating] {QLComCSU::QLComCSU}",
                                  "[INFO   ] [QLComCSU] [ExcludeSwUpd] {QLComCSU::ExcludeSwUpd}",
                                  "[INFO   ] [QLComCSU] [ExecuteCmd] {QLComCSU::ExecuteCmd}",
                                  "[DEBUG  ] [QLComCSU] [ExecuteCmd] [PIPE] [opened] {QLComCSU::ExecuteCmd}",
                                  "[INFO   ] [QLComCSU] [Destructing] {QLComCSU::~QLComCSU}",
                              }));
    // Build logs its line before it checks the length, so this call comes after the comparison
    // above.
    EXPECT_FALSE(FactoryQLComCSU::Build(&logger, std::string(512, 'S')));
}

// No service is created, so the client goes through its 18 pauses of 500 ms, 9000 ms in all. The
// lower bound leaves half a second of slack, and the upper one leaves room for starting the tool
// and for the open attempts.
TEST_F(SetUpdateCheckTest, WithoutTheServiceItGivesUpAfterAboutNineSeconds) {
    ToolResult r = RunTool("SetUpdateCheck", {"1", Suffix()}, 30000);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_GE(r.elapsedMs, 8500);
    EXPECT_LE(r.elapsedMs, 15000);
    EXPECT_NE(r.err.find("is the centre service running?"), std::string::npos) << r.err;
}
