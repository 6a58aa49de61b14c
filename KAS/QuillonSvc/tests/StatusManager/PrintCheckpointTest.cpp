// The print-checkpoint supervision against the emulated printer, called as the language-monitor flow calls
// it: the wait for the job's data, the alert of a ribbon end with its buttons, the user's answer given by
// another process through the button events, the recovery commands and the print log of the job.
#include "StatusManagerDoubles.h"

#include "ComSession/FactoryBidiComManager.h"
#include "Logger/PrintLog.h"
#include "StatusManager/FactoryStatusManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"
#include "Utility/TimingOverride.h"

#include "ChildProcess.h"
#include "ScopedEnv.h"
#include "TempMachineRoot.h"
#include "platform/Event.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <unistd.h>

using quillontest::CountingEvents;
using quillontest::ElapsedMs;
using quillontest::kWaitMs;
using quillontest::RecordingNotifier;
using quillontest::WaitUntil;

namespace {

// One print log and one message file for the whole program (the print log opens once a process); removed
// when the program ends.
class CheckpointFiles : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = kyvtest::MakeTempFolder("quilloncheckpoint.");
        const std::string messages = folder_ + "/Ressource/Message";
        ASSERT_EQ(std::system(("mkdir -p '" + messages + "'").c_str()), 0);
        std::ofstream(messages + "/ui_en.xml") << "<Messages>\n\t<Data name=\"221\">\n\t\t<Value>Ribbon ended</Value>\n"
                                                  "\t</Data>\n</Messages>\n";
        setenv("KYVERN_PROGRAM_DIR", folder_.c_str(), 1);
        quillon::AppParam param;
        param.PrintLogIsRelativeOutputdir = "false";
        param.PrintLogOutputdir = folder_ + "/Log";
        std::string reason;
        ASSERT_TRUE(utility::OpenPrintLog(quillon::PrintLogOptionsOf(param), &reason)) << reason;
        printLog_ = utility::PrintLogPath(quillon::PrintLogOptionsOf(param));
    }
    void TearDown() override { kyvtest::RemoveTree(folder_); }
    static std::string PrintLog() {
        std::ifstream in(printLog_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string folder_;
    static std::string printLog_;
};
std::string CheckpointFiles::printLog_;
const auto* const kFiles = ::testing::AddGlobalTestEnvironment(new CheckpointFiles);

constexpr int32_t kSs[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kEndDoc[9] = {0, 0, 0, 0, 0, 0, 1, 0, 0};
constexpr int32_t kSe[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kConnectivityAtOpening[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kNotBusy[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
constexpr int32_t kStartMag[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};

class QuillonPrintCheckpoint : public quillontest::PrinterLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        quillon::AppParam param;
        param.SRMMTVP = 10;
        param.SRMMTVFR1 = 0;
        param.SRMMTVFR1NS = 0;
        param.SMTVP = 30;
        param.SMTVPCPSS = 20;
        param.SMTVPCPSE = 40;
        param.SMCVSPRL = 2;
        params_.Set(param);
        for (const char* command : {"Ppcid;PC1;6", "Ppcid;0", "Psmgr;2", "Psmgr;0"}) {
            ASSERT_TRUE(control_.SetReply(command, "OK"));
        }
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
        sessions_ = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance_.get(), &logger_,
                                                          reader_.get());
        manager_ = quillon::FactoryStatusManager::Build(&logger_, &params_);
        ASSERT_EQ(manager_->Initialize(instance_.get(), &notifier_, reader_.get(), &events_, sessions_.get()), 1);
        id_ = utility::ToNarrowString(instance_->GetPrinterId());
        ASSERT_TRUE(WaitUntil(
            [&] {
                auto offline = platform::Event::Open("Local\\OFFLINE" + id_);
                return offline && !offline->IsSignalled();
            },
            kWaitMs))
            << quillontest::Dump(logger_);
    }
    void TearDown() override {
        manager_.reset();
        sessions_.reset();
        reader_.reset();
    }

    // Runs a checkpoint on a thread of its own, as the flow's thread does.
    std::future<int32_t> Checkpoint(const int32_t* flags, uint32_t jobId) {
        return std::async(std::launch::async, [this, flags, jobId] {
            quillon::ComRequest request(&logger_);
            return manager_->CheckPrinterStatus(&request, flags, jobId);
        });
    }
    bool AlertRaised() {
        return WaitUntil([&] { return !notifier_.PrinterMessages(2).empty(); }, kWaitMs);
    }
    // Presses a button of the alert from another program of the suite.
    void Press(int buttonCode) {
        const std::string tool = kyvtest::BinDir() + "/ButtonWatch";
        ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "ButtonWatch is not built";
        ASSERT_EQ(kyvtest::RunProgram(tool, {std::to_string(buttonCode), id_}, 5000), 0);
    }
    bool Ended(std::future<int32_t>& call, int timeoutMs) {
        return call.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    }
    // The print-log texts of one job (the field after the user name), in file order.
    static std::vector<std::string> JobMessages(uint32_t jobId) {
        std::vector<std::string> messages;
        std::istringstream lines(CheckpointFiles::PrintLog());
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream cut(line);
            for (std::string field; std::getline(cut, field, '>');) {
                fields.push_back(field);
            }
            // date>time>node>pid>head>printer>document>job>machine>user>text>...
            if (fields.size() > 10 && fields[7] == std::to_string(jobId)) {
                messages.push_back(fields[10]);
            }
        }
        return messages;
    }
    static bool Logged(uint32_t jobId, const std::string& text) {
        const auto messages = JobMessages(jobId);
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    // A job of the printer still being written by this process: cancelling it leaves it deleting.
    uint32_t OpenJob(platform::PrinterHandle* printer) {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        EXPECT_TRUE(platform::OpenPrinterA(kPrinter, printer, &defaults));
        platform::DOC_INFO_1A doc = {"card", nullptr, "RAW"};
        return platform::StartDocPrinterA(*printer, 1, reinterpret_cast<const uint8_t*>(&doc));
    }

    // The pause after a recovery (3 s as shipped) shortened for the run.
    kyvtest::ScopedEnv recoverPause_{quillon::kRecoverPauseVariable, "300"};
    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::IBidiCom> sessions_;
    RecordingNotifier notifier_;
    CountingEvents events_;
    std::unique_ptr<quillon::IStatusManager> manager_;
    std::string id_;
};

// The end of the document waits until the printer has taken all the data, then lets the job go on without
// looking at any condition.
TEST_F(QuillonPrintCheckpoint, EndDocWaitsForTheJobDataOnlyAndChecksNothing) {
    ASSERT_TRUE(control_.SetFlag("job_data_taken", false));
    ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", true));
    auto call = Checkpoint(kEndDoc, 4);
    EXPECT_FALSE(Ended(call, 400)) << "the printer still takes the job's data";
    ASSERT_TRUE(control_.SetFlag("job_data_taken", true));
    ASSERT_TRUE(Ended(call, 3000));
    EXPECT_EQ(call.get(), 1);
    EXPECT_TRUE(notifier_.PrinterMessages(2).empty());
    EXPECT_TRUE(logger_.Contains("[Found syncro ENDDOC]"));
}

// A ribbon end at the start of a card side: the Retry/Cancel alert; an old Cancel press left in the button
// event does not count; Retry from another program sends the printer's retry command, and the same call
// checks again and lets the job go on once the ribbon was changed.
TEST_F(QuillonPrintCheckpoint, RibbonEndIsRetriedByTheUsersButton) {
    {
        auto stale = platform::Event::Create("Global\\SMB2" + id_, true, false);
        ASSERT_TRUE(stale);
        stale->Set();
        ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", true));
        auto call = Checkpoint(kSs, 11);
        ASSERT_TRUE(AlertRaised()) << quillontest::Dump(logger_);
        const centrepipes::PMNotification alert = notifier_.PrinterMessages(2).front();
        const int32_t expected[12] = {221, 22, 19, 16, 5, 2, 3, -1, 0, 1, 1, 3};
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(alert.values[i], expected[i]) << "value " << i;
        }
        EXPECT_EQ(utility::ToNarrowString(alert.printerID), id_);
        EXPECT_FALSE(stale->IsSignalled()) << "the alert starts with no button set";
        EXPECT_FALSE(Ended(call, 300));

        Press(19);
        ASSERT_TRUE(control_.WaitForJournal(
            [](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                for (const auto& entry : entries) {
                    if (entry.text == "Sls") {
                        return true;
                    }
                }
                return false;
            },
            5000));
        ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", false)); // the user changed the ribbon
        ASSERT_TRUE(Ended(call, 8000));
        EXPECT_EQ(call.get(), 1);
    }
    EXPECT_GE(notifier_.PrinterMessages(3).size(), 1u) << "the alert was withdrawn";
    EXPECT_EQ(CountJournal("command", "Scs"), 1u) << "only the take-over's cancel";
    const std::string log = CheckpointFiles::PrintLog();
    EXPECT_NE(log.find(">Duvo Link>"), std::string::npos) << log;
    EXPECT_NE(log.find("Notification sent: Ribbon ended>"), std::string::npos) << log;
    EXPECT_NE(log.find(">11>"), std::string::npos) << "the job ID";
    EXPECT_NE(log.find("Notification action: (Manual) Retry  job>"), std::string::npos) << log;
}

// Cancel: the job is stopped (0) and the printer's cancel command sent.
TEST_F(QuillonPrintCheckpoint, RibbonEndCancelledByTheUserStopsTheJob) {
    ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", true));
    const size_t cancelsBefore = CountJournal("command", "Scs");
    auto call = Checkpoint(kSs, 12);
    ASSERT_TRUE(AlertRaised());
    Press(16);
    ASSERT_TRUE(Ended(call, 5000));
    EXPECT_EQ(call.get(), 0);
    EXPECT_EQ(CountJournal("command", "Scs"), cancelsBefore + 1);
    EXPECT_EQ(CountJournal("command", "Sls"), 0u);
    EXPECT_NE(CheckpointFiles::PrintLog().find("Notification action: (Manual) Cancel job>"), std::string::npos);
}

// A soft warning with an OK button ends by itself after its count of polls ("SMCVSPRL", 2 here) and is not
// raised again in the same call.
TEST_F(QuillonPrintCheckpoint, ASoftWarningEndsByItselfAndIsRaisedOncePerCall) {
    ASSERT_TRUE(control_.SetFlag("ribbon_low", true)); // byte 5 bit 0x08: code 33
    auto call = Checkpoint(kSs, 13);
    ASSERT_TRUE(Ended(call, 5000));
    EXPECT_EQ(call.get(), 1);
    const auto alerts = notifier_.PrinterMessages(2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].values[0], 219);
    EXPECT_EQ(alerts[0].values[2], 13); // OK
    EXPECT_EQ(alerts[0].values[3], -1);
    EXPECT_NE(CheckpointFiles::PrintLog().find("Notification action: (Automatic) Ok>"), std::string::npos);
}

// No kind-2026 client takes the alert: the call keeps checking until the condition clears, and sends no
// withdrawal of an alert nobody saw.
TEST_F(QuillonPrintCheckpoint, WithoutAClientTheCheckRepeatsUntilTheConditionClears) {
    notifier_.SetResult(0);
    ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", true));
    auto call = Checkpoint(kSs, 14);
    ASSERT_TRUE(WaitUntil([&] { return notifier_.PrinterMessages(2).size() >= 3; }, kWaitMs));
    EXPECT_FALSE(Ended(call, 0));
    ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", false));
    ASSERT_TRUE(Ended(call, 3000));
    EXPECT_EQ(call.get(), 1);
    EXPECT_TRUE(notifier_.PrinterMessages(3).empty());
}

// Leaving an alert wait: supervision switched off ends it with 1 and withdraws the alert; a stop of the
// status manager ends it at once, and the manager's destruction stays short.
TEST_F(QuillonPrintCheckpoint, SupervisionOffOrAStopEndsTheAlertWait) {
    ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", true));
    {
        auto call = Checkpoint(kSs, 15);
        ASSERT_TRUE(AlertRaised());
        instance_->SetSupervisionEnabled(0);
        ASSERT_TRUE(Ended(call, 5000));
        EXPECT_EQ(call.get(), 1);
        EXPECT_EQ(notifier_.PrinterMessages(3).size(), 1u);
    }
    instance_->SetSupervisionEnabled(0x800);
    ASSERT_TRUE(WaitUntil(
        [&] {
            auto enabled = platform::Event::Open("Local\\SUPENABLED" + id_);
            return enabled && !enabled->IsSignalled();
        },
        kWaitMs));
    auto call = Checkpoint(kSs, 16);
    ASSERT_TRUE(WaitUntil([&] { return notifier_.PrinterMessages(2).size() >= 2; }, kWaitMs));
    const auto start = std::chrono::steady_clock::now();
    manager_->RequestStop();
    ASSERT_TRUE(Ended(call, 2000));
    manager_.reset();
    EXPECT_LT(ElapsedMs(start), 4000);
}

// A job the spooler is deleting: before the call it ends at once, during the wait for the job's data it ends
// that wait, during an alert it cancels the job at the printer; each time the job is stopped (0).
TEST_F(QuillonPrintCheckpoint, AJobBeingDeletedIsStoppedWhereverTheCallIs) {
    enum class When { BeforeTheCall, DuringTheDataWait, DuringAnAlert };
    struct Case {
        When when;
        const char* logged;
        size_t cancels;
    };
    const Case cases[] = {{When::BeforeTheCall, "Job in deleting state in spooler", 0},
                          {When::DuringTheDataWait, "Job in deleting state in spooler", 0},
                          {When::DuringAnAlert,
                           "Notification action: (Automatic) Cancel job because job in deleting state in spooler", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        platform::PrinterHandle printer = nullptr;
        const uint32_t job = OpenJob(&printer);
        ASSERT_NE(job, 0u);
        const size_t cancelsBefore = CountJournal("command", "Scs");
        ASSERT_TRUE(control_.SetFlag("job_data_taken", c.when != When::DuringTheDataWait));
        ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", c.when == When::DuringAnAlert));
        if (c.when == When::BeforeTheCall) {
            ASSERT_EQ(platform::spooler::CancelJob(job), platform::kErrorSuccess);
        }
        auto call = Checkpoint(kSs, job);
        if (c.when == When::DuringAnAlert) {
            ASSERT_TRUE(AlertRaised());
        }
        if (c.when != When::BeforeTheCall) {
            EXPECT_FALSE(Ended(call, 300));
            ASSERT_EQ(platform::spooler::CancelJob(job), platform::kErrorSuccess);
        }
        ASSERT_TRUE(Ended(call, 5000));
        EXPECT_EQ(call.get(), 0);
        EXPECT_TRUE(Logged(job, c.logged)) << ::testing::PrintToString(JobMessages(job));
        EXPECT_EQ(CountJournal("command", "Scs"), cancelsBefore + c.cancels);
        platform::ClosePrinter(printer);
    }
    ASSERT_TRUE(control_.SetFlag("ribbon_ended_error", false));
}

// A mechanical error (code 2): when the alert is raised the printer's error code is read ("Rec") and, unless
// it is empty or "OK", written to the print log; the user's Retry reads it again and resets it ("Pec;0")
// before the printer's retry command.
TEST_F(QuillonPrintCheckpoint, AMechanicalErrorReadsAndResetsThePrintersErrorCode) {
    struct Case {
        const char* errorCode;
        bool logged;
    };
    const Case cases[] = {{"E1201", true}, {"4201 ", true}, {"OK", false}};
    uint32_t job = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorCode);
        ++job;
        ASSERT_TRUE(control_.SetMechanicalError(c.errorCode));
        ASSERT_TRUE(control_.ClearJournal());
        ASSERT_TRUE(control_.SetFlag("mechanical_error", true));
        auto call = Checkpoint(kSs, job);
        ASSERT_TRUE(AlertRaised());
        ASSERT_TRUE(WaitUntil([&] { return CountJournal("command", "Rec") == 1; }, kWaitMs));
        // The line is written once the printer's answer is taken, a little after the printer saw the command.
        const std::string line = std::string("Notification info: mechanical error code '") + c.errorCode + "'";
        if (c.logged) {
            EXPECT_TRUE(WaitUntil([&] { return Logged(job, line); }, kWaitMs))
                << ::testing::PrintToString(JobMessages(job));
        }
        EXPECT_EQ(CountJournal("command", "Pec;0"), 0u) << "the alert only reads the code";
        Press(19);
        ASSERT_TRUE(WaitUntil([&] { return CountJournal("command", "Sls") == 1; }, kWaitMs));
        ASSERT_TRUE(control_.SetFlag("mechanical_error", false));
        ASSERT_TRUE(Ended(call, 8000));
        EXPECT_EQ(call.get(), 1);
        EXPECT_EQ(Logged(job, line), c.logged) << ::testing::PrintToString(JobMessages(job));
        EXPECT_EQ(CountJournal("command", "Rec"), 2u);
        EXPECT_EQ(CountJournal("command", "Pec;0"), 1u);
        EXPECT_TRUE(Logged(job, "Notification action: (Manual) Retry  job"));
    }
}

// The alert classes without a printer error of their own: no communication (class 0, at the connectivity
// check of session opening), OK/Cancel (class 3, code 29) and printer busy (class 5, at the not-busy check).
// Each ends by itself once its condition went, or by the user's button.
TEST_F(QuillonPrintCheckpoint, AlertClassesEndByThemselvesOrByTheUsersButton) {
    enum class Condition { Silent, Code29, Busy };
    struct Case {
        const char* name;
        Condition condition;
        const int32_t* flags;
        int32_t messageId;
        int button; // 0: the condition goes
        int32_t result;
        const char* action;
    };
    const Case cases[] = {
        {"no communication, recovered", Condition::Silent, kConnectivityAtOpening, 201, 0, 1,
         "(Automatic) action recover"},
        {"no communication, cancelled", Condition::Silent, kConnectivityAtOpening, 201, 16, 0, "(Manual) Cancel job"},
        {"code 29, recovered", Condition::Code29, kSs, 251, 0, 1, "(Automatic) action recover"},
        {"code 29, OK", Condition::Code29, kSs, 251, 13, 1, "(Manual) Ok"},
        {"code 29, cancelled", Condition::Code29, kSs, 251, 16, 0, "(Manual) Cancel job"},
        {"busy, recovered", Condition::Busy, kNotBusy, 276, 0, 1, "(Automatic) action recover"},
        {"busy, cancelled", Condition::Busy, kNotBusy, 276, 16, 0, "(Manual) Cancel job"},
    };
    auto setCondition = [&](Condition condition, bool on) {
        switch (condition) {
        case Condition::Silent:
            return control_.Drop(on ? -1 : 0);
        case Condition::Code29:
            return control_.SetRawByte(6, on ? 0x40 : 0x00);
        case Condition::Busy:
            return control_.SetSession(on ? 7 : 0);
        }
        return false;
    };
    uint32_t job = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++job;
        const size_t alertsBefore = notifier_.PrinterMessages(2).size();
        const size_t cancelsBefore = CountJournal("command", "Scs");
        ASSERT_TRUE(setCondition(c.condition, true));
        auto call = Checkpoint(c.flags, job);
        ASSERT_TRUE(WaitUntil([&] { return notifier_.PrinterMessages(2).size() > alertsBefore; }, kWaitMs))
            << quillontest::Dump(logger_);
        EXPECT_EQ(notifier_.PrinterMessages(2).back().values[0], c.messageId);
        EXPECT_FALSE(Ended(call, 200));
        if (c.button != 0) {
            Press(c.button);
        } else {
            ASSERT_TRUE(setCondition(c.condition, false));
        }
        ASSERT_TRUE(Ended(call, 8000));
        EXPECT_EQ(call.get(), c.result);
        ASSERT_TRUE(setCondition(c.condition, false));
        EXPECT_TRUE(Logged(job, std::string("Notification action: ") + c.action))
            << ::testing::PrintToString(JobMessages(job));
        if (c.condition == Condition::Silent) {
            // The printer comes back: the status manager takes it over again before the next case.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    auto offline = platform::Event::Open("Local\\OFFLINE" + id_);
                    return offline && !offline->IsSignalled();
                },
                10000));
        } else {
            // Only code 29's Cancel stops the job at the printer; the others send no printer command.
            EXPECT_EQ(CountJournal("command", "Scs"),
                      cancelsBefore + (c.condition == Condition::Code29 && c.button == 16 ? 1 : 0));
        }
        if (c.condition == Condition::Code29 && c.button == 13) {
            EXPECT_EQ(notifier_.PrinterMessages(2).size(), alertsBefore + 1) << "OK skips code 29 for the call";
        }
    }
}

// What each alert class does to the job it stopped: held while the alert waits, going on (1) or stopped (0,
// with the printer's cancel command) by the condition going, the user's button, the printer's own panel
// buttons or the spooler deleting the job. A held job stays held over 27 polls of the wait (three keep-awake
// commands), longer than any automatic answer takes.
TEST_F(QuillonPrintCheckpoint, EachAlertClassHoldsGoesOnOrStopsTheJob) {
    enum class Answer { kNone, kGoes, kPress, kPanel, kDelete };
    struct Step {
        Answer answer;
        int value; // kPress: the button code (13 OK, 16 Cancel, 19 Retry); kPanel: byte 18's panel bits
    };
    const auto pressed = [](int button) { return Step{Answer::kPress, button}; };
    const auto panel = [](int bits) { return Step{Answer::kPanel, bits}; };
    const Step none{Answer::kNone, 0};
    const Step goes{Answer::kGoes, 0};
    const Step deleted{Answer::kDelete, 0};
    struct Case {
        const char* name;
        int byte; // the condition's bit, toggled in the printer's status: set when clear, cleared when set
        uint8_t mask;
        const int32_t* flags;
        int32_t messageId;
        Step held;   // an answer that leaves the job held (kNone: none)
        Step ending; // the answer that ends the wait
        bool retried;
        int32_t result;
        const char* action;
        size_t cancels;
        int32_t heldState; // message ID of the published state while held (0: not looked at)
    };
    const char* const withoutRetry = "(Automatic) without Retry job";
    const char* const recovered = "(Automatic) action recover";
    const char* const cancelled = "(Manual) Cancel job";
    const char* const ok = "(Manual) Ok";
    const Case cases[] = {
        {"Retry/Cancel: the error goes", 13, 0x20, kSs, 221, none, goes, false, 1, withoutRetry, 0, 0},
        {"Retry/Cancel: panel Cancel", 13, 0x20, kSs, 221, none, panel(0x04), false, 0, cancelled, 1, 0},
        {"Retry/Cancel: panel Retry", 13, 0x20, kSs, 221, none, panel(0x08), true, 1, "(Manual) Retry  job", 0, 0},
        {"error with Cancel only: Retry changes nothing", 14, 0x80, kSs, 312, pressed(19), goes, false, 1, withoutRetry,
         0, 0},
        {"error with Cancel only: Cancel", 14, 0x80, kSs, 312, none, pressed(16), false, 0, cancelled, 1, 0},
        {"Cancel: the warning goes", 9, 0x02, kSs, 233, none, goes, false, 1, recovered, 0, 0},
        {"Cancel: OK changes nothing (and hides a later Cancel)", 9, 0x02, kSs, 233, pressed(13), goes, false, 1,
         recovered, 0, 0},
        {"Cancel: the job is deleted", 9, 0x02, kSs, 233, none, deleted, false, 0,
         "(Automatic) Cancel job because job in deleting state in spooler", 1, 0},
        {"OK/Cancel: Retry counts as OK", 7, 0x10, kSs, 213, none, pressed(19), false, 1, ok, 0, 0},
        {"OK/Cancel at StartMAG: no panel answer, Cancel", 1, 0x02, kStartMag, 263, panel(0x10), pressed(16), false, 0,
         cancelled, 1, 0},
        {"OK: no Cancel and no automatic OK, the warning goes", 6, 0x08, kSs, 255, pressed(16), goes, false, 1,
         recovered, 0, 255},
        {"OK: panel OK", 5, 0x02, kSs, 249, none, panel(0x10), false, 1, ok, 0, 0},
    };
    kyvemu::EmulatorState state;
    ASSERT_TRUE(control_.State(&state));
    const std::array<uint8_t, 32> base = state.raw;
    uint32_t fakeJob = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::PrinterHandle printer = nullptr;
        const uint32_t job = c.ending.answer == Answer::kDelete ? OpenJob(&printer) : ++fakeJob;
        ASSERT_NE(job, 0u);
        std::array<uint8_t, 32> raw = base;
        raw[c.byte] ^= c.mask;
        ASSERT_TRUE(control_.SetRawStatus(raw));
        const size_t alertsBefore = notifier_.PrinterMessages(2).size();
        const size_t cancelsBefore = CountJournal("command", "Scs");
        const size_t retriesBefore = CountJournal("command", "Sls");
        auto call = Checkpoint(c.flags, job);
        ASSERT_TRUE(WaitUntil([&] { return notifier_.PrinterMessages(2).size() > alertsBefore; }, kWaitMs))
            << quillontest::Dump(logger_);
        EXPECT_EQ(notifier_.PrinterMessages(2).back().values[0], c.messageId);
        auto give = [&](const Step& step) {
            switch (step.answer) {
            case Answer::kNone:
                break;
            case Answer::kGoes:
                ASSERT_TRUE(control_.SetRawStatus(base));
                break;
            case Answer::kPress:
                Press(step.value);
                break;
            case Answer::kPanel: {
                // The panel's buttons show in byte 18 (an extension word) while byte 2 bit 0x02 says it has them.
                std::array<uint8_t, 32> buttons = raw;
                buttons[0] |= 0x08;
                buttons[2] |= 0x02;
                buttons[18] |= static_cast<uint8_t>(step.value);
                ASSERT_TRUE(control_.SetRawStatus(buttons));
                break;
            }
            case Answer::kDelete:
                ASSERT_EQ(platform::spooler::CancelJob(job), platform::kErrorSuccess);
                break;
            }
        };
        const size_t awakeBefore = CountJournal("command", "Rok");
        give(c.held);
        ASSERT_TRUE(WaitUntil([&] { return CountJournal("command", "Rok") >= awakeBefore + 3; }, 3 * kWaitMs));
        EXPECT_FALSE(Ended(call, 0)) << "the job is held";
        if (c.heldState != 0) {
            EXPECT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(c.heldState); }, kWaitMs));
        }
        give(c.ending);
        if (c.retried) {
            EXPECT_TRUE(WaitUntil([&] { return CountJournal("command", "Sls") > retriesBefore; }, kWaitMs));
            ASSERT_TRUE(control_.SetRawStatus(base));
        }
        ASSERT_TRUE(Ended(call, 8000));
        EXPECT_EQ(call.get(), c.result);
        ASSERT_TRUE(control_.SetRawStatus(base));
        EXPECT_TRUE(Logged(job, std::string("Notification action: ") + c.action))
            << ::testing::PrintToString(JobMessages(job));
        EXPECT_EQ(CountJournal("command", "Scs"), cancelsBefore + c.cancels);
        if (!c.retried) {
            EXPECT_EQ(CountJournal("command", "Sls"), retriesBefore);
        }
        if (c.heldState != 0) {
            EXPECT_TRUE(WaitUntil([&] { return !notifier_.LastStateIs(c.heldState); }, kWaitMs))
                << "the job condition went with the alert";
        }
        if (printer != nullptr) {
            platform::ClosePrinter(printer);
        }
    }
}

// An error that ends by itself at a card's end leaves the same call checking the job-level conditions too;
// once those are clear the printer's retry command is sent.
TEST_F(QuillonPrintCheckpoint, AnErrorEndedAtACardsEndChecksTheJobConditionsAndRetries) {
    kyvemu::EmulatorState state;
    ASSERT_TRUE(control_.State(&state));
    const std::array<uint8_t, 32> base = state.raw;
    std::array<uint8_t, 32> raw = base;
    raw[13] |= 0x20; // ribbon ended (error), checked at every card's end
    raw[9] |= 0x02;  // cover open, a job-level condition
    ASSERT_TRUE(control_.SetRawStatus(raw));
    auto call = Checkpoint(kSe, 90);
    ASSERT_TRUE(AlertRaised());
    EXPECT_EQ(notifier_.PrinterMessages(2).back().values[0], 221);
    raw[13] = base[13];
    ASSERT_TRUE(control_.SetRawStatus(raw));
    ASSERT_TRUE(WaitUntil([&] { return notifier_.PrinterMessages(2).size() == 2; }, kWaitMs));
    EXPECT_EQ(notifier_.PrinterMessages(2).back().values[0], 233);
    EXPECT_EQ(CountJournal("command", "Sls"), 0u);
    ASSERT_TRUE(control_.SetRawStatus(base));
    ASSERT_TRUE(Ended(call, 8000));
    EXPECT_EQ(call.get(), 1);
    EXPECT_EQ(CountJournal("command", "Sls"), 1u);
    const std::vector<std::string> expected = {"Notification action: (Automatic) without Retry job",
                                               "Notification action: (Automatic) action recover",
                                               "Notification action: (Automatic) Retry  job"};
    std::vector<std::string> actions;
    for (const std::string& message : JobMessages(90)) {
        if (message.rfind("Notification action: ", 0) == 0) {
            actions.push_back(message);
        }
    }
    EXPECT_EQ(actions, expected);
}

// A persistent soft warning (code 33, ribbon low) is raised at a card's start only while its counter is 0:
// once, then again at the eleventh card while the bit stays set; a card whose end sees the bit clear starts
// the count again.
TEST_F(QuillonPrintCheckpoint, APersistentSoftWarningIsRaisedAgainEveryTenthCard) {
    struct Case {
        const char* name;
        int clearAtCard; // the bit is clear at this card's end (0: never)
        std::vector<int> raisedAt;
    };
    const Case cases[] = {{"bit kept", 0, {1, 11}}, {"bit cleared at card 3", 3, {1, 4}}};
    uint32_t job = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> raisedAt;
        ASSERT_TRUE(control_.SetFlag("ribbon_low", true));
        for (int card = 1; card <= 12; ++card) {
            const size_t before = notifier_.PrinterMessages(2).size();
            auto start = Checkpoint(kSs, ++job);
            ASSERT_TRUE(Ended(start, 5000));
            ASSERT_EQ(start.get(), 1);
            if (notifier_.PrinterMessages(2).size() > before) {
                raisedAt.push_back(card);
            }
            ASSERT_TRUE(control_.SetFlag("ribbon_low", card != c.clearAtCard));
            auto end = Checkpoint(kSe, job);
            ASSERT_TRUE(Ended(end, 5000));
            ASSERT_EQ(end.get(), 1);
            ASSERT_TRUE(control_.SetFlag("ribbon_low", true));
        }
        EXPECT_EQ(raisedAt, c.raisedAt);
        // The next case starts from a clear count.
        ASSERT_TRUE(control_.SetFlag("ribbon_low", false));
        auto reset = Checkpoint(kSe, ++job);
        ASSERT_TRUE(Ended(reset, 5000));
    }
}

} // namespace
