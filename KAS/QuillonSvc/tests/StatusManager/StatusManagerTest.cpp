// The status manager against the emulated printer with short tuning values: printer take-over and release,
// the per-printer named events, the state machine's transitions and the published state codes.
#include "../BidiCom/PrinterLinkFixture.h"
#include "StatusManagerDoubles.h"

#include "ComSession/ComSessionManager.h"
#include "ComSession/FactoryBidiComManager.h"
#include "centrepipes/NotificationRecords.h"
#include "PrinterEvent/IPrinterEventManager.h"
#include "StatusManager/FactoryStatusManager.h"
#include "StatusManager/IStatusNotifier.h"
#include "StatusManager/StatusManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include "ChildProcess.h"
#include "Utility/SpoolerUtility.h"
#include "platform/Event.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>
#include <unistd.h>

using quillon::ComRequest;
using quillon::PrinterStatus;
using quillontest::ElapsedMs;

namespace {

using quillontest::CountingEvents;
using quillontest::CountingSessions;
using quillontest::kWaitMs;
using quillontest::RecordingNotifier;
using quillontest::WaitUntil;

class QuillonStatusManager : public quillontest::PrinterLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        quillon::AppParam param;
        param.SRMMTVP = 20;
        param.SRMMTVFR1 = 0; // a failed reading is not retried
        param.SRMMTVFR1NS = 0;
        param.SMTVP = 30;
        params_.Set(param);
        ASSERT_TRUE(control_.SetReply("Ppcid;PC1;6", "OK"));
        ASSERT_TRUE(control_.SetReply("Ppcid;0", "OK"));
        ASSERT_TRUE(control_.SetReply("Psmgr;2", "OK"));
        ASSERT_TRUE(control_.SetReply("Psmgr;0", "OK"));
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
        sessionManager_ = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance_.get(),
                                                                &logger_, reader_.get());
        ASSERT_NE(sessionManager_, nullptr);
        sessions_ = std::make_unique<CountingSessions>(sessionManager_.get());
        id_ = utility::ToNarrowString(instance_->GetPrinterId());
    }
    void TearDown() override {
        manager_.reset();
        sessions_.reset();
        sessionManager_.reset();
        reader_.reset();
    }
    void Start() {
        manager_ = quillon::FactoryStatusManager::Build(&logger_, &params_);
        ASSERT_NE(manager_, nullptr);
        if (heldPausesMs_.first != 0) {
            auto* concrete = dynamic_cast<quillon::StatusManager*>(manager_.get());
            ASSERT_NE(concrete, nullptr);
            concrete->SetHeldByOtherPcPauses(heldPausesMs_.first, heldPausesMs_.second);
        }
        ASSERT_EQ(manager_->Initialize(instance_.get(), &notifier_, reader_.get(), &events_, sessions_.get()), 1);
    }
    // The named event as another user opens it (null while nobody holds it).
    bool Signalled(const std::string& prefix) {
        auto event = platform::Event::Open(prefix + id_);
        return event != nullptr && event->IsSignalled();
    }
    bool Exists(const std::string& prefix) { return platform::Event::Open(prefix + id_) != nullptr; }
    bool Online() {
        return Exists("Local\\OFFLINE") && !Signalled("Local\\OFFLINE") && !Signalled("Local\\SUPENABLED");
    }

    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::IBidiCom> sessionManager_;
    std::unique_ptr<CountingSessions> sessions_;
    RecordingNotifier notifier_;
    CountingEvents events_;
    std::unique_ptr<quillon::IStatusManager> manager_;
    std::string id_;
    std::pair<uint32_t, uint32_t> heldPausesMs_{0, 0}; // the held-by-another-computer pauses, 0: the service's
};

size_t CountLines(const quillontest::CapturingLogger& logger, const std::string& text) {
    const auto messages = logger.Messages();
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

bool BidiAttributeSet(const char* printer) {
    platform::spooler::PrinterRecord record;
    return platform::spooler::GetPrinterRecord(printer, &record) == platform::kErrorSuccess &&
           (record.attributes & platform::spooler::kAttributeEnableBidi) != 0;
}

TEST_F(QuillonStatusManager, InitializeRefusesMissingPartsAndASecondCall) {
    auto manager = quillon::FactoryStatusManager::Build(&logger_, &params_);
    EXPECT_EQ(manager->Initialize(nullptr, &notifier_, reader_.get(), &events_, sessions_.get()), 0);
    EXPECT_EQ(manager->Initialize(instance_.get(), nullptr, reader_.get(), &events_, sessions_.get()), 0);
    Start();
    EXPECT_EQ(manager_->Initialize(instance_.get(), &notifier_, reader_.get(), &events_, sessions_.get()), 0);
    EXPECT_TRUE(logger_.Contains("[FactoryStatusManager] [Building]"));
    EXPECT_TRUE(logger_.Contains("[StatusManager] [Initializing] [pass]"));
}

// Coming online: communication enabled, PC ID and PC mode set and the cancel sent in one session, events 1
// and 2 signalled and started, "Local\OFFLINE" and "Local\SUPENABLED" reset, state 37 (ready) published.
// Going away: the printer is released, "Local\SUPENABLED" is signalled and the end record sent.
TEST_F(QuillonStatusManager, TakesThePrinterOverAndReleasesIt) {
    Start();
    EXPECT_TRUE(WaitUntil([&] { return Online(); }, kWaitMs)) << quillontest::Dump(logger_);
    EXPECT_GE(sessions_->enabled.load(), 1);
    EXPECT_EQ(CountJournal("command", "Ppcid;PC1;6"), 1u);
    EXPECT_EQ(CountJournal("command", "Psmgr;2"), 1u);
    EXPECT_EQ(CountJournal("command", "Scs"), 1u);
    EXPECT_TRUE(Signalled("Local\\EV1"));
    EXPECT_TRUE(WaitUntil([&] { return Signalled("Local\\EV2"); }, kWaitMs)); // 500 ms after event 1
    EXPECT_FALSE(Signalled("Local\\EV3"));
    EXPECT_GE(events_.starts[0].load(), 1);
    EXPECT_GE(events_.starts[1].load(), 1);
    EXPECT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(203); }, kWaitMs));
    EXPECT_TRUE(logger_.Contains("[PrinterInit] [pass]"));

    auto supEnabled = platform::Event::Open("Local\\SUPENABLED" + id_);
    ASSERT_NE(supEnabled, nullptr);
    const auto start = std::chrono::steady_clock::now();
    manager_->RequestStop();
    manager_.reset();
    EXPECT_LT(ElapsedMs(start), 3000);
    EXPECT_TRUE(supEnabled->IsSignalled());
    EXPECT_EQ(CountJournal("command", "Psmgr;0"), 1u);
    EXPECT_EQ(CountJournal("command", "Ppcid;0"), 1u);
    const auto actions = notifier_.SupervisionActions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions.front(), 1);
    EXPECT_EQ(actions.back(), 2);
}

TEST_F(QuillonStatusManager, AFailedTakeOverIsRetriedEveryCycle) {
    ASSERT_TRUE(control_.SetReply("Psmgr;2", "ERROR"));
    Start();
    EXPECT_TRUE(WaitUntil([&] { return CountJournal("command", "Psmgr;2") >= 3; }, kWaitMs))
        << quillontest::Dump(logger_);
    EXPECT_TRUE(Signalled("Local\\OFFLINE"));
    EXPECT_FALSE(Signalled("Local\\SUPENABLED"));
    EXPECT_GE(CountJournal("command", "Ppcid;0"), 2u); // the PC ID is given back after each failure
    EXPECT_TRUE(logger_.Contains("[PrinterInit] [fail, but retry]"));
    EXPECT_NE(instance_->IsSupervisionEnabled(), 0u);
}

// Status bits of an online printer and the state code they publish (message ID of the code).
TEST_F(QuillonStatusManager, StatusBitsPublishTheirState) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(203); }, kWaitMs)) << quillontest::Dump(logger_);
    struct Case {
        const char* flag;
        int32_t messageId;
    };
    const Case cases[] = {{"cover_open", 233}, {"ribbon_ended", 221},     {"feeder_empty", 225},      {"printing", 204},
                          {"no_ribbon", 207},  {"mechanical_error", 231}, {"firmware_updating", 262}, {"standby", 206}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const size_t before = notifier_.StateMessages().size();
        ASSERT_TRUE(control_.SetFlag(c.flag, true));
        EXPECT_TRUE(WaitUntil([&] { return notifier_.StateMessages().size() > before; }, kWaitMs));
        EXPECT_TRUE(notifier_.LastStateIs(c.messageId)) << notifier_.StateMessages().back();
        ASSERT_TRUE(control_.SetFlag(c.flag, false));
        EXPECT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(203); }, kWaitMs));
    }
}

// No status trailer: "Local\SUPENABLED" and "Local\OFFLINE" signalled, events reset, state 50; when the
// trailer comes back the printer is taken over again.
TEST_F(QuillonStatusManager, APrinterWithoutStatusTrailerIsNotUsable) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Online(); }, kWaitMs)) << quillontest::Dump(logger_);
    ASSERT_TRUE(control_.Delay(1500)); // longer than a status reading waits: the reading gets no trailer
    EXPECT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(284); }, 8000)) << quillontest::Dump(logger_);
    EXPECT_TRUE(Signalled("Local\\SUPENABLED"));
    EXPECT_TRUE(Signalled("Local\\OFFLINE"));
    EXPECT_FALSE(Signalled("Local\\EV1"));
    EXPECT_TRUE(logger_.Contains("[Status state] [disabled]"));
    ASSERT_TRUE(control_.Delay(0));
    EXPECT_TRUE(WaitUntil([&] { return CountJournal("command", "Psmgr;2") == 2u && Online(); }, 8000));
    EXPECT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(203); }, kWaitMs));
}

// A printer that stops answering goes offline: events reset, communication disabled, state 0; it is taken
// over again when it answers.
TEST_F(QuillonStatusManager, APrinterThatFallsSilentGoesOffline) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Online() && Signalled("Local\\EV2"); }, kWaitMs)) << quillontest::Dump(logger_);
    ASSERT_TRUE(control_.Drop(-1));
    EXPECT_TRUE(WaitUntil([&] { return Signalled("Local\\OFFLINE"); }, kWaitMs)) << quillontest::Dump(logger_);
    EXPECT_FALSE(Signalled("Local\\SUPENABLED"));
    EXPECT_FALSE(Signalled("Local\\EV1"));
    EXPECT_FALSE(Signalled("Local\\EV2"));
    EXPECT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(201); }, kWaitMs));
    EXPECT_GE(sessions_->disabled.load(), 1);
    EXPECT_TRUE(logger_.Contains("[StatusChange] [to OFFLINE]"));
    ASSERT_TRUE(control_.Drop(0));
    EXPECT_TRUE(WaitUntil([&] { return Online() && CountJournal("command", "Psmgr;2") == 2u; }, kWaitMs));
}

// Supervision switched off: the printer is released, both events signalled, state 44 published.
TEST_F(QuillonStatusManager, SupervisionOffReleasesThePrinter) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Online() && notifier_.LastStateIs(203); }, kWaitMs))
        << quillontest::Dump(logger_);
    instance_->SetSupervisionEnabled(0);
    EXPECT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(200); }, kWaitMs)) << quillontest::Dump(logger_);
    EXPECT_TRUE(Signalled("Local\\SUPENABLED"));
    EXPECT_TRUE(Signalled("Local\\OFFLINE"));
    EXPECT_EQ(CountJournal("command", "Psmgr;0"), 1u);
    EXPECT_EQ(CountJournal("command", "Ppcid;0"), 1u);
    EXPECT_TRUE(logger_.Contains("[Supervision] [disabled]"));
    instance_->SetSupervisionEnabled(0x800);
    EXPECT_TRUE(WaitUntil([&] { return Online() && CountJournal("command", "Psmgr;2") == 2u; }, kWaitMs));
}

// In standby without a pending request only every seventh cycle reads; a pending request makes every
// cycle read.
TEST_F(QuillonStatusManager, StandbyReadsEverySeventhCycle) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Online(); }, kWaitMs)) << quillontest::Dump(logger_);
    ASSERT_TRUE(control_.SetFlag("standby", true));
    ASSERT_TRUE(WaitUntil([&] { return logger_.Contains("[ONLINE to STANDBY MODE]"); }, kWaitMs))
        << quillontest::Dump(logger_);
    ASSERT_TRUE(control_.ClearJournal());
    // 30 ms cycles, 20 ms spacing: about 14 cycles in 420 ms, 2 of them reading.
    const auto readingsIn = [&](int ms) {
        ASSERT_TRUE(control_.ClearJournal());
        std::this_thread::sleep_for(std::chrono::milliseconds(ms)); // a measuring window, not a synchronisation
    };
    readingsIn(700);
    const size_t standbyReads = CountJournal("status");
    manager_->SetPendingRequest(1);
    readingsIn(700);
    const size_t pendingReads = CountJournal("status");
    EXPECT_LE(standbyReads, 4u);
    EXPECT_GE(pendingReads, 8u);
    manager_->SetPendingRequest(0);
    ASSERT_TRUE(control_.SetFlag("standby", false));
    EXPECT_TRUE(WaitUntil([&] { return logger_.Contains("[NO MORE IN STANDBY MODE]"); }, kWaitMs));
}

// A printer held by another computer is not taken over; the manager's pause before the second try ends at
// once when the manager is stopped.
TEST_F(QuillonStatusManager, StopEndsThePollingWithinItsBound) {
    ASSERT_TRUE(control_.SetFlag("taken_by_other_host", true));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return logger_.Contains("(first try)"); }, kWaitMs)) << quillontest::Dump(logger_);
    EXPECT_TRUE(Signalled("Local\\OFFLINE"));
    const auto start = std::chrono::steady_clock::now();
    manager_->RequestStop();
    manager_.reset(); // inside the 10 s pause
    EXPECT_LT(ElapsedMs(start), 2500);
    EXPECT_EQ(CountJournal("command", "Psmgr;2"), 0u);
}

// A printer another computer holds (byte 5 bit 0x40) at its offline-to-online transition: the first try
// pauses (10 s in the service), reads twice and leaves the transition for the next cycle. Freed meanwhile, it
// is taken over; still held, its supervision attribute is cleared, state 44 is published in the same cycle
// and no take-over command is ever sent.
TEST_F(QuillonStatusManager, APrinterHeldByAnotherComputer) {
    struct Case {
        bool freedAfterFirstTry;
        const char* outcome;
    };
    const Case cases[] = {{false, "[PrinterInit] [fail after retry, uncheck bidir for printer instance]"},
                          {true, "[PrinterInit] [pass]"}};
    heldPausesMs_ = {400, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        ASSERT_EQ(utility::SetPrinterBidi(instance_->GetName(), 1), 1);
        ASSERT_TRUE(control_.SetFlag("taken_by_other_host", true));
        ASSERT_TRUE(control_.ClearJournal());
        const size_t firstTries = CountLines(logger_, "(first try)");
        const size_t outcomes = CountLines(logger_, c.outcome);
        Start();
        ASSERT_TRUE(WaitUntil([&] { return CountLines(logger_, "(first try)") > firstTries; }, kWaitMs))
            << quillontest::Dump(logger_);
        const auto firstTry = std::chrono::steady_clock::now();
        if (c.freedAfterFirstTry) {
            ASSERT_TRUE(control_.SetFlag("taken_by_other_host", false));
        }
        ASSERT_TRUE(WaitUntil([&] { return CountLines(logger_, c.outcome) > outcomes; }, kWaitMs))
            << quillontest::Dump(logger_);
        EXPECT_GE(ElapsedMs(firstTry), 300) << "the pause before the second try";
        EXPECT_GE(CountJournal("status"), 3u) << "the two forced readings of the first try and the next cycle's";
        if (c.freedAfterFirstTry) {
            EXPECT_TRUE(WaitUntil([&] { return Online(); }, kWaitMs));
            EXPECT_EQ(CountJournal("command", "Psmgr;2"), 1u);
            EXPECT_TRUE(BidiAttributeSet(kPrinter));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(200); }, kWaitMs))
                << ::testing::PrintToString(notifier_.StateMessages());
            EXPECT_FALSE(BidiAttributeSet(kPrinter));
            EXPECT_TRUE(Signalled("Local\\SUPENABLED"));
            EXPECT_EQ(CountJournal("command", "Psmgr;2"), 0u);
            EXPECT_EQ(CountJournal("command", "Ppcid;PC1;6"), 0u);
        }
        manager_->RequestStop();
        manager_.reset();
    }
}

// The flip-over module fitted while online: after the 4 s settling time event 3 is signalled and started,
// state 46 (options changed) is published once, then 37.
TEST_F(QuillonStatusManager, FittingTheFlipOverModuleRaisesEvent3AndState46Once) {
    ASSERT_TRUE(control_.SetFlag("flip", false));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Online() && notifier_.LastStateIs(203); }, kWaitMs))
        << quillontest::Dump(logger_);
    ASSERT_TRUE(control_.SetFlag("flip", true));
    EXPECT_TRUE(WaitUntil([&] { return Signalled("Local\\EV3"); }, 6000));
    EXPECT_GE(events_.starts[2].load(), 1);
    EXPECT_FALSE(Signalled("Local\\EV4"));
    ASSERT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(275); }, kWaitMs))
        << ::testing::PrintToString(notifier_.StateMessages());
    // Published once: the next change of the status shows the ready state again.
    ASSERT_TRUE(control_.SetFlag("cover_open", true));
    ASSERT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(233); }, kWaitMs));
    ASSERT_TRUE(control_.SetFlag("cover_open", false));
    ASSERT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(203); }, kWaitMs));
    const auto ids = notifier_.StateMessages();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 275), 1) << ::testing::PrintToString(ids);
}

// A state record nobody took is sent again every cycle while the difference lasts; once delivered it stops.
TEST_F(QuillonStatusManager, AnUndeliveredStateIsSentAgain) {
    notifier_.SetResult(0);
    Start();
    ASSERT_TRUE(WaitUntil([&] { return notifier_.StateMessages().size() >= 5; }, kWaitMs))
        << quillontest::Dump(logger_);
    ASSERT_TRUE(WaitUntil([&] { return Online(); }, kWaitMs));
    const size_t undelivered = notifier_.SetResult(1) - 1; // less the supervision record
    ASSERT_TRUE(WaitUntil([&] { return notifier_.StateMessages().size() > undelivered; }, kWaitMs));
    size_t count = notifier_.StateMessages().size();
    EXPECT_EQ(count, undelivered + 1);
    const auto start = std::chrono::steady_clock::now();
    // Still the same while nothing changes: wait a few cycles' worth for a record that must not come.
    EXPECT_FALSE(WaitUntil([&] { return notifier_.StateMessages().size() > count; }, 300))
        << ::testing::PrintToString(notifier_.StateMessages());
    EXPECT_GE(ElapsedMs(start), 300);
    // A new client of kind 2026 gets the current state once.
    notifier_.MarkNewPmClient();
    EXPECT_TRUE(WaitUntil([&] { return notifier_.StateMessages().size() == count + 1; }, kWaitMs));
    count = notifier_.StateMessages().size();
    EXPECT_FALSE(WaitUntil([&] { return notifier_.StateMessages().size() > count; }, 200));
}

// A new client of either kind gets one resend of the printer's record. Answered (taken, 1, or refused, 0: no
// client of that kind) the mark is cleared and nothing more comes; without an answer (-1) the record is sent
// again until one comes, and that answer ends it.
TEST_F(QuillonStatusManager, ANewClientGetsOneResendWhateverTheAnswer) {
    struct Case {
        int32_t kind;
        int32_t answer;
    };
    const Case cases[] = {{centrepipes::kClientKindSupervision, 1},     {centrepipes::kClientKindSupervision, 0},
                          {centrepipes::kClientKindSupervision, -1},    {centrepipes::kClientKindPrinterMessages, 1},
                          {centrepipes::kClientKindPrinterMessages, 0}, {centrepipes::kClientKindPrinterMessages, -1}};
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Online() && notifier_.LastStateIs(203); }, kWaitMs))
        << quillontest::Dump(logger_);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " answer " << c.answer);
        notifier_.SetResultOf(c.kind, c.answer);
        const size_t before = notifier_.CountOf(c.kind);
        notifier_.MarkNewClient(c.kind);
        if (c.answer == -1) {
            EXPECT_TRUE(WaitUntil([&] { return notifier_.CountOf(c.kind) >= before + 3; }, kWaitMs));
            EXPECT_TRUE(notifier_.HasNewClientMark(c.kind));
            notifier_.SetResultOf(c.kind, 0);
        }
        EXPECT_TRUE(WaitUntil([&] { return !notifier_.HasNewClientMark(c.kind); }, kWaitMs));
        const size_t after = notifier_.CountOf(c.kind);
        if (c.answer != -1) {
            EXPECT_EQ(after, before + 1);
        }
        // Ten 30 ms cycles without a further record of that kind.
        EXPECT_FALSE(WaitUntil([&] { return notifier_.CountOf(c.kind) > after; }, 300));
        notifier_.SetResultOf(c.kind, 1);
    }
    const auto actions = notifier_.SupervisionActions();
    EXPECT_TRUE(std::all_of(actions.begin(), actions.end(), [](int32_t a) { return a == 1; }));
    EXPECT_TRUE(notifier_.LastStateIs(203));
    // A state that no client took yet is sent every cycle; a new client arriving meanwhile is served by the
    // next of those sends, and its mark goes with it.
    notifier_.SetResult(0);
    ASSERT_TRUE(control_.SetFlag("cover_open", true));
    ASSERT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(233); }, kWaitMs));
    notifier_.MarkNewClient(centrepipes::kClientKindPrinterMessages);
    EXPECT_TRUE(
        WaitUntil([&] { return !notifier_.HasNewClientMark(centrepipes::kClientKindPrinterMessages); }, kWaitMs));
    notifier_.SetResult(1);
    ASSERT_TRUE(control_.SetFlag("cover_open", false));
}

// The named events as another process sees them: while the printer is taken over, neither is signalled; once
// supervision is switched off, a process waiting on "Local\SUPENABLED" + ID wakes.
TEST_F(QuillonStatusManager, AnotherProcessSeesTheNamedEvents) {
    const std::string probe = kyvtest::TestsDir() + "/event_probe";
    if (access(probe.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "event_probe not built";
    }
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Online(); }, kWaitMs)) << quillontest::Dump(logger_);
    int code = -1;
    {
        kyvtest::ChildProcess child(probe,
                                    {"wait", "any", "200", "-", "Local\\OFFLINE" + id_, "Local\\SUPENABLED" + id_});
        ASSERT_TRUE(child.Wait(5000, &code));
        EXPECT_EQ(code, 100); // time-out: the printer may be used
    }
    kyvtest::ChildProcess child(probe, {"wait", "any", "5000", "-", "Local\\SUPENABLED" + id_});
    instance_->SetSupervisionEnabled(0);
    ASSERT_TRUE(child.Wait(6000, &code));
    EXPECT_EQ(code, 0);
}

// A printer in standby that falls silent goes to sleep: communication disabled; being initialised it also
// goes offline.
TEST_F(QuillonStatusManager, ASilentPrinterInStandbyGoesToSleep) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Online(); }, kWaitMs)) << quillontest::Dump(logger_);
    ASSERT_TRUE(control_.SetFlag("standby", true));
    ASSERT_TRUE(WaitUntil([&] { return notifier_.LastStateIs(206); }, kWaitMs)) << quillontest::Dump(logger_);
    const int disabledBefore = sessions_->disabled.load();
    ASSERT_TRUE(control_.Drop(-1));
    EXPECT_TRUE(WaitUntil([&] { return logger_.Contains("[STANDBY MODE to SLEEP MODE]"); }, 8000))
        << quillontest::Dump(logger_);
    EXPECT_TRUE(logger_.Contains("[StatusChange] [to OFFLINE]"));
    EXPECT_GE(sessions_->disabled.load(), disabledBefore + 2);
    EXPECT_TRUE(Signalled("Local\\OFFLINE"));
}

} // namespace
