// The language-monitor flow of the broker pipe against the emulated printer: a job's session, its checkpoints
// and print-log lines, the answers while the printer is unsupervised, a refused job, the wait for the printer's
// initialisation, and requests that get no answer.
#include "../SdkFlow/FlowBrokerFixture.h"
#include "PrintLogCapture.h"

#include <atomic>
#include <chrono>
#include <thread>

using centrepipes::LMComMessage;
using quillontest::ElapsedMs;

namespace {

// Drives the broker with command 1 to open a job's session, 2 for a checkpoint and 3 to close it,
// and compares each answer with what the status manager was asked, the session the printer holds
// and the job's print-log lines. The session an opening returns is passed on to the checkpoints
// and the close that follow. The environment registered here opens the print log before the first
// test and removes its folder after the last. Since the tests write to one log and JobLines picks
// lines by job ID, every test uses a job number of its own.
const ::testing::Environment* const gPrintLog = ::testing::AddGlobalTestEnvironment(new flowtest::PrintLogEnvironment);

// JobLines joins the message text and the status column with ">", so a request, whose status is
// empty, ends in ">" and a result carries its status behind it. The padding before ">" belongs to
// the logged text and is compared too.
const std::string kOpenRequest = "Spooler Open Session Request              >";
const std::string kOpenPass = "Spooler Open Session Result               >Pass";
const std::string kOpenFailed = "Spooler Open Session Result               >Failed, job deleted from spooler";
const std::string kCloseRequest = "Spooler Close Session Request             >";
const std::string kClosePass = "Spooler Close Session Result              >Pass";

class QuillonLmFlow : public flowtest::FlowBrokerFixture {
protected:
    // The flags are in the order the checks were asked, so comparing the whole vector also catches
    // a check that is missing, repeated or out of place.
    std::vector<int> CheckFlags() {
        std::vector<int> flags;
        for (const auto& call : status_.Checks()) {
            flags.push_back(call.flag);
        }
        return flags;
    }
};

TEST_F(QuillonLmFlow, JobSessionCheckpointsAndCloseFollowThePrinter) {
    const uint32_t job = 41;
    const centrepipes::LMComMessage opened = Lm(1, 0, -1, job);
    ASSERT_EQ(opened.result, 1) << quillontest::Dump(logger_);
    EXPECT_EQ(opened.session, quillon::kSessionSpoolerJob);
    EXPECT_EQ(PrinterSession(), quillon::kSessionSpoolerJob);
    // The order matters for the flags and log lines compared below: the Ss checkpoint is the one
    // recorded with flag -1, the other three with a flag of their own.
    for (int32_t checkpoint : {quillon::kLmCheckpointSs, quillon::kLmCheckpointSe, quillon::kLmCheckpointEndDoc,
                               quillon::kLmCheckpointEnd}) {
        EXPECT_EQ(Lm(2, checkpoint, opened.session, job).result, 1) << checkpoint;
    }
    EXPECT_EQ(Lm(3, 0, opened.session, job).result, 1);
    EXPECT_EQ(PrinterSession(), 0);
    EXPECT_GE(CountJournal("command", "Pcla;0"), 1u);

    // Five checks for six requests: the opening and the four checkpoints each ask one, the close
    // asks none.
    EXPECT_EQ(CheckFlags(), (std::vector<int>{quillon::kCheckFlagOpeningConnectivity, -1, quillon::kCheckFlagSe,
                                              quillon::kCheckFlagEndDoc, quillon::kCheckFlagEnd}));
    for (const auto& call : status_.Checks()) {
        EXPECT_EQ(call.jobId, job);
        EXPECT_EQ(call.spoolerJob, 1u);
    }
    // One pair of 1 and 0 for each request, the close included: one opening, four checkpoints and
    // one close make six pairs, twelve values. A request that left its pending mark set would
    // break the alternation.
    EXPECT_EQ(status_.Pending(), (std::vector<int32_t>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(flowtest::JobLines(kPrinter, job),
              (std::vector<std::string>{
                  kOpenRequest, kOpenPass, "Spooler Duvo Checkpoint (starting) Request>",
                  "Spooler Duvo Checkpoint (starting) Result >Pass", "Spooler Duvo Checkpoint (ending)   Request>",
                  "Spooler Duvo Checkpoint (ending)   Result >Pass", "Spooler Duvo Checkpoint (ref.info) Request>",
                  "Spooler Duvo Checkpoint (ref.info) Result >Pass", "Spooler Duvo Checkpoint (end)      Request>",
                  "Spooler Duvo Checkpoint (end)      Result >Pass", kCloseRequest, kClosePass}));
    EXPECT_TRUE(logger_.Contains("[LMComFlowSupervisor] [Receive] [request opening of session] [Send result] [pass]"));
}

TEST_F(QuillonLmFlow, CheckpointAnswersFollowTheirCheck) {
    const uint32_t job = 42;
    const centrepipes::LMComMessage opened = Lm(1, 0, -1, job);
    ASSERT_EQ(opened.result, 1);
    // Set only after the opening, which would otherwise be refused as well and leave no session
    // for the checkpoints.
    status_.Answer(0);
    // The sent result differs from the expected one wherever the broker decides, so an echoed
    // record cannot pass for an answer. Checkpoint 9 is the opposite case: 5 goes out and 5 must
    // come back, with no log line. With every check answering 0, the EndDoc row still turns 0 into
    // 1, while the Se and optionDpi rows turn 1 into 0.
    const struct {
        int32_t checkpoint;
        int32_t sent;
        int32_t expected;
        const char* line; // the result line, null when none is written
    } rows[] = {
        {9, 5, 5, nullptr},
        {quillon::kLmCheckpointEndDoc, 0, 1, "Spooler Duvo Checkpoint (ref.info) Result >Pass"},
        {quillon::kLmCheckpointSe, 1, 0, "Spooler Duvo Checkpoint (ending)   Result >Failed"},
        {quillon::kLmCheckpointOptionDpi, 1, 0, "Spooler Duvo Checkpoint (optionDpi) Result >Failed"},
    };
    for (const auto& row : rows) {
        // The rows share one job, so each row is judged by what it adds to the log: nothing, or
        // exactly two lines, the request and then its result.
        const size_t before = flowtest::JobLines(kPrinter, job).size();
        EXPECT_EQ(Lm(2, row.checkpoint, opened.session, job, row.sent).result, row.expected) << row.checkpoint;
        const auto lines = flowtest::JobLines(kPrinter, job);
        if (row.line == nullptr) {
            EXPECT_EQ(lines.size(), before) << row.checkpoint;
        } else {
            ASSERT_EQ(lines.size(), before + 2) << row.checkpoint;
            EXPECT_EQ(lines.back(), row.line);
        }
    }
    status_.Answer(1);
    EXPECT_EQ(Lm(3, 0, opened.session, job).result, 1);
}

TEST_F(QuillonLmFlow, UnsupervisedPrinterLetsEveryCommandPass) {
    const uint32_t job = 43;
    // The signalled event stands for an unsupervised printer. The opening then passes with session
    // -1, so the checkpoint and the close below go out with -1 as well.
    supervision_->Set();
    const centrepipes::LMComMessage opened = Lm(1, 0, -1, job);
    EXPECT_EQ(opened.result, 1);
    EXPECT_EQ(opened.session, -1);
    EXPECT_EQ(Lm(2, quillon::kLmCheckpointSe, -1, job).result, 1);
    EXPECT_EQ(Lm(3, 0, -1, job).result, 1);
    EXPECT_TRUE(status_.Checks().empty());
    EXPECT_TRUE(status_.Pending().empty());
    EXPECT_EQ(PrinterSession(), 0);
    // Only the opening and the close leave a line, each its request without a result; the
    // checkpoint between them writes nothing.
    EXPECT_EQ(flowtest::JobLines(kPrinter, job), (std::vector<std::string>{kOpenRequest, kCloseRequest}));

    // Without a status manager the same holds.
    supervision_->Reset();
    StartBroker(nullptr);
    EXPECT_EQ(Lm(1, 0, -1, job + 100).result, 1);
    EXPECT_EQ(PrinterSession(), 0);
}

TEST_F(QuillonLmFlow, RefusedConnectivityOpensNoSession) {
    const uint32_t job = 44;
    // The refusal has to be in place before the opening, because connectivity is checked as part
    // of it. That one check is also the last: no session is opened, and the pending mark is still
    // taken back to 0.
    status_.Answer(0);
    const centrepipes::LMComMessage opened = Lm(1, 0, -1, job);
    EXPECT_EQ(opened.result, 0);
    EXPECT_EQ(PrinterSession(), 0);
    EXPECT_EQ(CheckFlags(), (std::vector<int>{quillon::kCheckFlagOpeningConnectivity}));
    EXPECT_EQ(status_.Pending(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(flowtest::JobLines(kPrinter, job), (std::vector<std::string>{kOpenRequest, kOpenFailed}));
    EXPECT_TRUE(logger_.Contains("[checkpoint to check connectivity] [Cancel]"));
}

TEST_F(QuillonLmFlow, OfflinePrinterIsAwaitedAtMostFortyTimesBeforeTheBusyCheck) {
    const uint32_t job = 45;
    offline_->Set();
    // The printer comes back when the busy check is asked.
    status_.OnCheck([this](int flag, quillon::ComRequest*) {
        // The printer stays offline through all the waits and returns only here, so the opening
        // can succeed only on an attempt made after this check. The other checks are simply
        // answered with 1.
        if (flag == quillon::kCheckFlagNotBusy) {
            offline_->Reset();
        }
        return 1;
    });
    const auto started = std::chrono::steady_clock::now();
    const centrepipes::LMComMessage opened = Lm(1, 0, -1, job);
    const int64_t elapsed = ElapsedMs(started);
    EXPECT_EQ(opened.result, 1);
    // Forty waits in at least 3900 ms come to about 100 ms each; the upper bound leaves room for a
    // slow machine while still catching a wait that goes on much longer.
    EXPECT_GE(elapsed, 3900);
    EXPECT_LT(elapsed, 9000);
    size_t waits = 0;
    for (const auto& line : logger_.Messages()) {
        waits += line.find("[waiting printer initialization]") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(waits, 40u);
    // Attempt A must not appear, since the printer was offline until the busy check; the session
    // comes from attempt B.
    EXPECT_FALSE(logger_.Contains("[try opening session A]"));
    EXPECT_TRUE(logger_.Contains("[try opening session B]"));
    EXPECT_EQ(Lm(3, 0, opened.session, job).result, 1);
    EXPECT_EQ(PrinterSession(), 0);
}

TEST_F(QuillonLmFlow, PrinterLostAfterTheOpeningRefusesTheJobAndGivesTheSessionBack) {
    const uint32_t job = 49;
    // Stands between the broker and the printer's communication object, which is why the fixture's
    // broker is replaced by one initialised with it. It counts the closes, so the session that was
    // opened must be given back exactly once.
    flowtest::PrinterLostOnOpen lost(com_.get(), offline_.get());
    broker_.reset();
    broker_ = quillon::FactoryExtComManager::Build(&logger_, BrokerPipe16());
    ASSERT_EQ(broker_->Initialize(instance_.get(), &lost, &status_, nullptr), 1);
    const centrepipes::LMComMessage opened = Lm(1, 0, -1, job);
    EXPECT_EQ(opened.result, 0);
    EXPECT_EQ(lost.closes.load(), 1);
    EXPECT_EQ(PrinterSession(), 0);
    EXPECT_EQ(flowtest::JobLines(kPrinter, job), (std::vector<std::string>{kOpenRequest, kOpenFailed}));
    // The broker holds a pointer to lost, a local that ends with this body, while broker_ is a
    // fixture member that lives longer. It has to be destroyed first.
    broker_.reset();
}

TEST_F(QuillonLmFlow, StoppingTheBrokerEndsACheckpointThatWaits) {
    const centrepipes::LMComMessage opened = Lm(1, 0, -1, 48);
    ASSERT_EQ(opened.result, 1);
    // The check waits as the checkpoint supervision does: until the condition clears or an abort event.
    std::atomic<bool> waiting{false};
    status_.OnCheck([&](int, quillon::ComRequest* request) {
        std::vector<platform::Waitable*> events(request->stopEvents, request->stopEvents + request->stopEventCount);
        waiting = true;
        // Returns 1 only if the full 60 seconds pass; a stop event ends the wait early with 0. The
        // 3000 ms bound below can therefore be met only if destroying the broker signals one of
        // the events.
        return platform::WaitForAny(events, 60000) == platform::kWaitTimeout ? 1 : 0;
    });
    std::thread client([&] { Lm(2, quillon::kLmCheckpointSe, opened.session, 48); });
    // Without this wait the broker could be destroyed before the checkpoint arrived, and no
    // waiting check would be interrupted.
    ASSERT_TRUE(quillontest::WaitUntil([&] { return waiting.load(); }, 5000));
    const auto started = std::chrono::steady_clock::now();
    broker_.reset();
    EXPECT_LT(ElapsedMs(started), 3000);
    // Joined after the broker is gone, as the client's call is held up by the check until then.
    // Its answer is not examined.
    client.join();
}

TEST_F(QuillonLmFlow, CloseWithoutTheJobSessionPassesWithoutClosing) {
    const uint32_t job = 46;
    // The printer holds session 5, not the spooler job's. The close must still answer 1 and log a
    // pass, but leave session 5 alone and send no closing command.
    ASSERT_TRUE(control_.SetSession(5));
    EXPECT_EQ(Lm(3, 0, quillon::kSessionSpoolerJob, job).result, 1);
    EXPECT_EQ(PrinterSession(), 5);
    EXPECT_EQ(CountJournal("command", "Pcla;0"), 0u);
    EXPECT_EQ(flowtest::JobLines(kPrinter, job), (std::vector<std::string>{kCloseRequest, kClosePass}));
}

TEST_F(QuillonLmFlow, UnknownCommandOrShortRecordGetsNoAnswer) {
    const auto started = std::chrono::steady_clock::now();
    // The -1 shows that neither a pass (1) nor a refusal (0) came back for command 4.
    EXPECT_EQ(Lm(4, 0, -1, 47).result, -1);
    auto client = Connect(1);
    ASSERT_TRUE(client);
    const uint8_t shortRecord[12] = {1};
    size_t moved = 0;
    ASSERT_TRUE(client->Write(shortRecord, sizeof(shortRecord), &moved, 2000));
    uint8_t answer[quillon::kLmMessageSize];
    EXPECT_FALSE(client->Read(answer, sizeof(answer), &moved, 5000));
    // The read alone may take 5000 ms, so staying under 4000 ms for both requests shows that it
    // failed because the connection ended, not because its time ran out.
    EXPECT_LT(ElapsedMs(started), 4000);
    EXPECT_TRUE(status_.Checks().empty());
}

} // namespace
