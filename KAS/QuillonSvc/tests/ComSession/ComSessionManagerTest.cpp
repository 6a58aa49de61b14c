// The session manager against the emulated printer: sessions and their counter, the refusal of a held or
// claimed printer, session time-outs on the session clock, the session command's reply, threads that share one
// printer, and a printer that stops answering.
#include "../BidiCom/PrinterLinkFixture.h"

#include "ComSession/FactoryBidiComManager.h"
#include "ComSession/ComSessionManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include "platform/Event.h"
#include "platform/Spooler.h"
#include "centrepipes/LittleEndian.h"

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using quillon::ComRequest;
using quillon::PrinterStatus;
using quillontest::ElapsedMs;
using quillontest::WaitUntil;
namespace spl = platform::spooler;

namespace {

class QuillonComSession : public quillontest::PrinterLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        SetTuning(10, 5, 1);
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
        com_ = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance_.get(), &logger_,
                                                     reader_.get());
        ASSERT_NE(com_, nullptr);
        manager_ = static_cast<quillon::ComSessionManager*>(com_.get());
        manager_->SetClock([this] { return clock_.load(); });
    }
    void TearDown() override {
        com_.reset();
        reader_.reset();
    }

    void Enable() { com_->EnableCommunication(nullptr, 1); }

    // The stored session counter; -1 when absent.
    int64_t StoredCounter() {
        spl::PrinterDataValue value;
        if (spl::GetPrinterDataValue(kPrinter, "DsUser", "SessionID", &value) != platform::kErrorSuccess ||
            value.data.size() != 4) {
            return -1;
        }
        return static_cast<int64_t>(centrepipes::ReadLe32(value.data.data(), 0));
    }
    void StoreCounter(uint32_t n) {
        spl::PrinterDataValue value;
        value.key = "DsUser";
        value.name = "SessionID";
        value.type = 4;
        const auto bytes = centrepipes::Le32Bytes(static_cast<int32_t>(n));
        value.data.assign(bytes.begin(), bytes.end());
        ASSERT_EQ(spl::SetPrinterDataValue(kPrinter, value), platform::kErrorSuccess);
    }

    // A command and its reply through the manager, in the request's session.
    std::string Command(ComRequest& request, const std::string& text) {
        uint8_t command[quillon::kCommandBufferSize] = {};
        const size_t length = quillon::FormatCommand(text, command);
        if (com_->Write(&request, command, static_cast<uint32_t>(length)) == 0) {
            return "<no write>";
        }
        uint8_t reply[quillon::kReplyBufferSize] = {};
        uint32_t count = 0;
        if (com_->Read(&request, reply, sizeof(reply) - 1, &count) == 0) {
            return "<no reply>";
        }
        return reinterpret_cast<const char*>(reply);
    }

    std::atomic<int64_t> clock_{1000000};
    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::IBidiCom> com_;
    quillon::ComSessionManager* manager_ = nullptr;
};

TEST_F(QuillonComSession, CommunicationStartsDisabled) {
    for (uint32_t withSession : {1u, 0u}) {
        ComRequest request;
        request.withSession = withSession;
        EXPECT_EQ(com_->Open(&request), 0);
        EXPECT_EQ(request.error, quillon::kComErrorFailed);
        EXPECT_EQ(request.session, quillon::kSessionNone);
    }
    EXPECT_EQ(CountJournal("command"), 0u);
    EXPECT_EQ(com_->EnableCommunication(nullptr, 1), 1);
    ComRequest plain;
    plain.withSession = 0;
    EXPECT_EQ(com_->Open(&plain), 1);
    EXPECT_EQ(plain.error, 0);
    EXPECT_EQ(com_->EnableCommunication(nullptr, 0), 1);
    ComRequest later;
    EXPECT_EQ(com_->Open(&later), 0); // disabling refuses new opens only
    EXPECT_EQ(Command(plain, "Rsid"), "0");
}

TEST_F(QuillonComSession, ClientsTakeTheNextNumberAndAHeldPrinterIsRefused) {
    Enable();
    StoreCounter(41);
    ComRequest first(&logger_);
    ASSERT_EQ(com_->Open(&first), 1) << quillontest::Dump(logger_);
    EXPECT_EQ(first.session, 42);
    EXPECT_EQ(first.error, 0);
    EXPECT_EQ(PrinterSession(), 42);
    EXPECT_EQ(StoredCounter(), 42);

    ComRequest second(&logger_);
    EXPECT_EQ(com_->Open(&second), 0);
    EXPECT_EQ(second.error, quillon::kComErrorSessionNotFree);
    EXPECT_EQ(PrinterSession(), 42); // the holder's session is left alone
    EXPECT_TRUE(logger_.Contains("[ComSessionManager] [OPEN with session] [fail, session not free] [Printer "
                                 "instance: \"Duvo Link\"] {quillon::ComSessionManager::Open}"));

    EXPECT_EQ(Command(first, "Rsid"), "42");
    EXPECT_EQ(first.error, 0);
    EXPECT_NE(com_->Close(&first), 0);
    EXPECT_EQ(first.session, quillon::kSessionNone);
    EXPECT_EQ(PrinterSession(), 0);

    ASSERT_EQ(com_->Open(&second), 1);
    EXPECT_EQ(second.session, 43);
    EXPECT_NE(com_->Close(&second), 0);
    ComRequest plain;
    plain.withSession = 0;
    EXPECT_EQ(com_->Close(&plain), 0); // the link is closed already
    EXPECT_EQ(plain.error, quillon::kComErrorFailed);
    EXPECT_EQ(com_->Close(&second), 0); // no session any more
    EXPECT_EQ(second.error, quillon::kComErrorSessionLost);
    EXPECT_TRUE(logger_.Contains("[SetSessionID] [43] [WRITE] [defaulttimeout:6000]"));
}

TEST_F(QuillonComSession, TheCounterWrapsAndStartsAtThree) {
    struct Case {
        const char* name;
        int64_t stored; // -1: no value
        int32_t expected;
    };
    const Case cases[] = {
        {"missing", -1, 3}, {"last", 65535, 3}, {"first", 3, 4}, {"below the clients", 1, 3}, {"too large", 70000, 3}};
    Enable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spl::DeletePrinterDataValue(kPrinter, "DsUser", "SessionID");
        if (c.stored >= 0) {
            StoreCounter(static_cast<uint32_t>(c.stored));
        }
        ComRequest request;
        ASSERT_EQ(com_->Open(&request), 1);
        EXPECT_EQ(request.session, c.expected);
        EXPECT_EQ(PrinterSession(), c.expected);
        EXPECT_EQ(StoredCounter(), c.expected);
        EXPECT_NE(com_->Close(&request), 0);
    }
}

TEST_F(QuillonComSession, ASpoolerJobUsesSessionTwoAndLeavesTheCounter) {
    Enable();
    StoreCounter(100);
    ComRequest job;
    job.spoolerJob = 1;
    ASSERT_EQ(com_->Open(&job), 1);
    EXPECT_EQ(job.session, quillon::kSessionSpoolerJob);
    EXPECT_EQ(PrinterSession(), 2);
    EXPECT_EQ(StoredCounter(), 100);

    ComRequest client;
    EXPECT_EQ(com_->Open(&client), 0);
    EXPECT_EQ(client.error, quillon::kComErrorSessionNotFree);
    ComRequest otherJob;
    otherJob.spoolerJob = 1;
    EXPECT_EQ(com_->Open(&otherJob), 0);
    EXPECT_EQ(otherJob.error, quillon::kComErrorSessionNotFree);
    EXPECT_NE(com_->Close(&job), 0);
    EXPECT_EQ(PrinterSession(), 0);
}

// A device manager claim (raw byte 4 bit 7) holds the printer: the centre's sessions wait for its release.
TEST_F(QuillonComSession, AClaimedPrinterRefusesTheCentresSessions) {
    Enable();
    ASSERT_EQ(SendOwn("Pcla;1"), "OK");
    for (uint32_t spoolerJob : {0u, 1u}) {
        ComRequest request;
        request.spoolerJob = spoolerJob;
        EXPECT_EQ(com_->Open(&request), 0);
        EXPECT_EQ(request.error, quillon::kComErrorSessionNotFree);
    }
    EXPECT_EQ(PrinterSession(), 0);
    EXPECT_EQ(CountJournal("command", "Psid;3"), 0u);
    ComRequest plain;
    plain.withSession = 0; // a plain link is no session
    EXPECT_EQ(com_->Open(&plain), 1);
    EXPECT_NE(com_->Close(&plain), 0);

    ASSERT_EQ(SendOwn("Pcla;0"), "OK");
    ComRequest request;
    EXPECT_EQ(com_->Open(&request), 1);
    EXPECT_NE(com_->Close(&request), 0);
}

// Session start, status read time and time-out are on one clock (milliseconds): a client that went away loses
// its session at the next operation of anybody once the time-out has passed.
TEST_F(QuillonComSession, AnExpiredClientSessionIsFreedForTheNext) {
    Enable();
    ComRequest gone(&logger_);
    gone.sessionTimeout = 1000;
    ASSERT_EQ(com_->Open(&gone), 1);
    const int32_t goneSession = gone.session;

    clock_ += 900; // not yet
    ComRequest next(&logger_);
    EXPECT_EQ(com_->Open(&next), 0);
    EXPECT_EQ(next.error, quillon::kComErrorSessionNotFree);
    EXPECT_EQ(PrinterSession(), goneSession);

    clock_ += 200;
    ASSERT_EQ(com_->Open(&next), 1) << quillontest::Dump(logger_);
    EXPECT_TRUE(logger_.Contains("[ManageSessionTimeout] [Session Timeout elapsed]"));
    EXPECT_EQ(next.session, goneSession + 1);

    // The old client comes back: its session is lost.
    EXPECT_EQ(Command(gone, "Rsid"), "<no write>");
    EXPECT_EQ(gone.error, quillon::kComErrorSessionLost);
    EXPECT_EQ(com_->Close(&gone), 0);
    EXPECT_EQ(gone.error, quillon::kComErrorSessionLost);
    EXPECT_EQ(gone.session, quillon::kSessionNone);
    EXPECT_EQ(PrinterSession(), next.session);                      // the new holder keeps the printer
    EXPECT_EQ(Command(next, "Rsid"), std::to_string(next.session)); // and the link stayed open
    EXPECT_NE(com_->Close(&next), 0);
}

// A process id that no longer runs: a child that ended and was reaped.
uint32_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<uint32_t>(child);
}

// A session whose client is done with it never keeps the printer from the next one: its process ended, or it
// closed the session while the printer did not answer. The print job's session goes with its claim.
TEST_F(QuillonComSession, ASessionItsClientLeftIsEndedAtTheNextOperation) {
    Enable();
    struct Case {
        const char* what;
        uint32_t spoolerJob;
        bool ownerEnded;
        bool closedWhileSilent;
    };
    for (const Case& c :
         {Case{"job of an ended process", 1, true, false}, Case{"client of an ended process", 0, true, false},
          Case{"job closed while the printer was silent", 1, false, true}}) {
        SCOPED_TRACE(c.what);
        ComRequest held(&logger_);
        held.spoolerJob = c.spoolerJob;
        held.clientProcess = c.ownerEnded ? EndedProcess() : static_cast<uint32_t>(::getpid());
        ASSERT_EQ(com_->Open(&held), 1);
        if (c.spoolerJob != 0) {
            ASSERT_EQ(SendOwn("Pcla;1"), "OK"); // as the job's stream claims the printer
        }
        if (c.closedWhileSilent) {
            ASSERT_TRUE(control_.SetStall(true));
            EXPECT_EQ(com_->Close(&held), 0);
            EXPECT_TRUE(logger_.Contains("[CLOSE] [printer not answering, session ended when it answers]"));
            ASSERT_TRUE(control_.SetStall(false));
        }
        ComRequest next(&logger_);
        next.spoolerJob = c.spoolerJob;
        ASSERT_EQ(com_->Open(&next), 1) << quillontest::Dump(logger_);
        EXPECT_EQ(PrinterSession(), next.session);
        EXPECT_NE(com_->Close(&next), 0);
        EXPECT_EQ(PrinterSession(), 0);
        EXPECT_EQ(SendOwn("Pcla;0"), "OK");
    }

    // A client that still runs keeps its session.
    ComRequest living(&logger_);
    living.clientProcess = static_cast<uint32_t>(::getpid());
    ASSERT_EQ(com_->Open(&living), 1);
    ComRequest other(&logger_);
    EXPECT_EQ(com_->Open(&other), 0);
    EXPECT_EQ(other.error, quillon::kComErrorSessionNotFree);
    EXPECT_NE(com_->Close(&living), 0);
}

// The printer restarts as soon as it has answered its reset, which ends every session: the client that sent it
// still reads the answer. A reset the printer did not answer fails, an error answer goes to the client as any
// reply, and every other read of a session the printer no longer holds fails as before.
TEST_F(QuillonComSession, TheResetsAnswerIsReadThoughThePrinterRestarts) {
    Enable();
    std::string answer;
    ASSERT_TRUE(control_.Request("{\"op\":\"set_restart\",\"reset_off_ms\":300}", &answer));
    uint8_t reset[quillon::kCommandBufferSize] = {};
    const auto resetLength = static_cast<uint32_t>(quillon::FormatCommand("Srs", reset));
    ComRequest client(&logger_);
    ASSERT_EQ(com_->Open(&client), 1);
    ASSERT_EQ(com_->Write(&client, reset, resetLength), 1);
    // Read once the printer has restarted: it holds no session any more.
    ASSERT_TRUE(WaitUntil([&] { return PrinterSession() == 0; }, 30000));
    uint8_t reply[quillon::kReplyBufferSize] = {};
    uint32_t count = 0;
    EXPECT_EQ(com_->Read(&client, reply, sizeof(reply) - 1, &count), 1) << quillontest::Dump(logger_);
    EXPECT_STREQ(reinterpret_cast<const char*>(reply), "OK");
    EXPECT_EQ(client.error, quillon::kComErrorNone);
    EXPECT_EQ(com_->Close(&client), 0); // the session went with the restart
    EXPECT_EQ(client.error, quillon::kComErrorSessionLost);
    // The next client finds the printer again.
    ComRequest next(&logger_);
    ASSERT_TRUE(WaitUntil([&] { return com_->Open(&next) == 1; }, 30000));
    EXPECT_EQ(Command(next, "Rsid"), std::to_string(next.session));
    EXPECT_NE(com_->Close(&next), 0);

    com_->SetTimeout(1500);
    const struct {
        const char* what;
        bool silent;
        const char* reply;
        const char* read;
        int32_t error;
    } kNoRestart[] = {
        {"not answered", true, nullptr, "<no reply>", quillon::kComErrorFailed},
        {"answered with an error", false, "ERROR CDE", "ERROR CDE", quillon::kComErrorNone},
    };
    for (const auto& c : kNoRestart) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.silent ? control_.SetSilent("Srs", true) : control_.SetReply("Srs", c.reply));
        ComRequest request(&logger_);
        ASSERT_EQ(com_->Open(&request), 1);
        EXPECT_EQ(Command(request, "Srs"), c.read);
        EXPECT_EQ(request.error, c.error);
        EXPECT_EQ(PrinterSession(), request.session); // the printer did not restart
        EXPECT_NE(com_->Close(&request), 0);
        ASSERT_TRUE(c.silent ? control_.SetSilent("Srs", false) : control_.ClearReply("Srs"));
    }

    // Any other command whose session the printer lost between the write and the read.
    ComRequest other(&logger_);
    ASSERT_EQ(com_->Open(&other), 1);
    uint8_t command[quillon::kCommandBufferSize] = {};
    const auto length = static_cast<uint32_t>(quillon::FormatCommand("Rsid", command));
    ASSERT_EQ(com_->Write(&other, command, length), 1);
    ASSERT_TRUE(control_.SetSession(0));
    EXPECT_EQ(com_->Read(&other, reply, sizeof(reply) - 1, &count), 0);
    EXPECT_EQ(other.error, quillon::kComErrorSessionLost);
}

// Between a client's reset and its read another user of the printer may come (the event supervision opening a
// session, a plain command): the client still reads the reset's answer, and the other user gets its own.
TEST_F(QuillonComSession, TheResetsAnswerIsKeptForItsClientWhenAnotherUserComesBetween) {
    Enable();
    std::string answer;
    ASSERT_TRUE(control_.Request("{\"op\":\"set_restart\",\"reset_off_ms\":300}", &answer));
    uint8_t reset[quillon::kCommandBufferSize] = {};
    const auto resetLength = static_cast<uint32_t>(quillon::FormatCommand("Srs", reset));
    const struct {
        const char* what;
        bool withSession;
    } kBetween[] = {{"another client's session", true}, {"a command without session", false}};
    for (const auto& c : kBetween) {
        SCOPED_TRACE(c.what);
        ComRequest client(&logger_);
        ASSERT_TRUE(WaitUntil([&] { return com_->Open(&client) == 1; }, 30000));
        ASSERT_EQ(com_->Write(&client, reset, resetLength), 1);
        ComRequest other(&logger_);
        other.withSession = c.withSession ? 1 : 0;
        std::string otherReply;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (com_->Open(&other) == 0) {
                    return false;
                }
                otherReply = Command(other, "Rsid");
                if (otherReply.rfind('<', 0) == 0) {
                    com_->Close(&other);
                    return false;
                }
                return true;
            },
            30000))
            << quillontest::Dump(logger_);
        if (c.withSession) {
            EXPECT_EQ(otherReply, std::to_string(other.session));
        } else {
            // Without a session the command may come before the printer restarts (it still holds the client's
            // session) or after (it holds none).
            EXPECT_TRUE(otherReply == std::to_string(client.session) || otherReply == "0") << otherReply;
        }
        uint8_t reply[quillon::kReplyBufferSize] = {};
        uint32_t count = 0;
        EXPECT_EQ(com_->Read(&client, reply, sizeof(reply) - 1, &count), 1) << quillontest::Dump(logger_);
        EXPECT_STREQ(reinterpret_cast<const char*>(reply), "OK");
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(client.error, quillon::kComErrorNone);
        // Read once: the client's next read is an ordinary one of a session it lost, once the printer is back
        // from its restart (while it restarts, a read fails for want of the printer).
        ComRequest probe(&logger_);
        probe.withSession = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (com_->Open(&probe) == 0) {
                    return false;
                }
                const std::string session = Command(probe, "Rsid");
                com_->Close(&probe);
                return session.rfind('<', 0) != 0 && session != std::to_string(client.session);
            },
            30000))
            << quillontest::Dump(logger_);
        EXPECT_EQ(com_->Read(&client, reply, sizeof(reply) - 1, &count), 0);
        EXPECT_EQ(client.error, quillon::kComErrorSessionLost);
        EXPECT_EQ(com_->Close(&client), 0);
        com_->Close(&other);
    }
}

TEST_F(QuillonComSession, ATimeOutIsNoAcknowledgementOfTheSessionCommand) {
    Enable();
    // The printer answers the session command with the link's time-out text and does not take the session.
    ASSERT_TRUE(control_.SetReply("Psid", "Time out"));
    ComRequest request(&logger_);
    EXPECT_EQ(com_->Open(&request), 0);
    EXPECT_EQ(request.error, quillon::kComErrorFailed);
    EXPECT_EQ(request.session, quillon::kSessionNone);
    EXPECT_TRUE(logger_.Contains("[SetSessionID] [3] [READ] [Time out]"));
    EXPECT_TRUE(logger_.Contains("[SetSessionID] [3] [fail]")) << quillontest::Dump(logger_);
    EXPECT_EQ(PrinterSession(), 0);
}

// Threads of one process share the printer through the manager: one session at a time, each thread's
// exchanges stay its own, and status readers on other threads (reader lock after manager lock) never block it.
TEST_F(QuillonComSession, ThreadsSharingThePrinterAreSerialised) {
    Enable();
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> mismatches{0};
    std::atomic<int> done{0};
    std::atomic<bool> stopStatus{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 4 && std::chrono::steady_clock::now() < deadline;) {
                ComRequest request;
                if (com_->Open(&request) == 0) {
                    continue; // error 10 while another thread holds the printer
                }
                if (++holders > 1) {
                    ++overlaps;
                }
                if (Command(request, "Rsid") != std::to_string(request.session)) {
                    ++mismatches;
                }
                --holders;
                com_->Close(&request);
                ++done;
                ++i;
            }
        });
    }
    std::thread status([&] {
        ComRequest request;
        while (!stopStatus) {
            PrinterStatus out(nullptr);
            com_->ReadStatus(&request, &out, 0, 1, 1);
            reader_->SetPrinterStatus(out);
            // Paced as a polling loop is, a few ms between readings.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (auto& thread : threads) {
        thread.join();
    }
    stopStatus = true;
    status.join();
    EXPECT_EQ(done.load(), 12) << quillontest::Dump(logger_).substr(0, 20000);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(PrinterSession(), 0);
}

// A printer that stops answering: a read ends within the link's time-out plus 10 %, and a stop event ends a
// blocked read at once.
TEST_F(QuillonComSession, ASilentPrinterEndsCallsInTime) {
    Enable();
    std::unique_ptr<platform::Event> stop = platform::Event::CreateUnnamed(true, false);
    platform::Waitable* events[] = {stop.get()};
    ComRequest request;
    request.withSession = 0;
    request.stopEvents = events;
    request.stopEventCount = 1;
    ASSERT_EQ(com_->Open(&request), 1);
    // Long enough that the 10 % bound is not eaten by scheduling on a loaded machine.
    com_->SetTimeout(2000);
    EXPECT_EQ(com_->GetTimeout(), 2000u);
    ASSERT_TRUE(control_.Drop(-1));

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Command(request, "Rsid"), "<no reply>");
    int64_t elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, 1800);
    EXPECT_LE(elapsed, 2200);
    EXPECT_EQ(request.error, quillon::kComErrorFailed);

    com_->SetTimeout(30000);
    ASSERT_EQ(com_->Open(&request), 1);
    std::thread stopper([&] {
        control_.WaitForJournal(
            [](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                size_t n = 0;
                for (const auto& entry : entries) {
                    n += entry.text == "Rsid" ? 1 : 0;
                }
                return n >= 2;
            },
            5000);
        stop->Set();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Command(request, "Rsid"), "<no reply>");
    elapsed = ElapsedMs(start);
    stopper.join();
    EXPECT_LT(elapsed, 1000);
}

} // namespace
