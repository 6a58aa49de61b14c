// Printers that stop answering and stop events: every call ends within its time-out (plus 10 %), a signalled
// stop event ends a blocked call at once, also when another process signals it, and a claim held by another
// process refuses this one until it is forced.
#include "KyvMclFixture.h"

#include "ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace kyvmcltest;

namespace {

using KyvMclTimeout = KyvMclFixture;

constexpr long kStatusBudgetMs = 3000;

struct TimedCall {
    const char* name;
    KyvMclDeviceHandle device;
    std::function<int(KyvMclDeviceHandle)> call;
    int failure;   // the call's failure result
    long budgetMs; // the time-out the call must end within
    long elapsedMs = -1;
    int result = -1;
};

// A call that gave up on the printer leaves the device without communication.
void ExpectCommunicationLost(KyvMclDeviceHandle device) {
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_NO_COMMUNICATION);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_COMMUNICATION_LOST);
}

void ExpectWithinBudget(const TimedCall& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, c.failure);
    EXPECT_LE(c.elapsedMs, c.budgetMs * 11 / 10) << "ended within its time-out plus 10 %";
    EXPECT_GE(c.elapsedMs, c.budgetMs * 9 / 10) << "waited for its time-out";
    ExpectCommunicationLost(c.device);
}

// Runs every call on a thread of its own (one device each) and measures it.
void RunTimed(std::vector<TimedCall>& calls) {
    std::vector<std::thread> threads;
    for (auto& c : calls) {
        threads.emplace_back([&c] {
            const Clock::time_point start = Clock::now();
            c.result = c.call(c.device);
            c.elapsedMs = MsSince(start);
        });
    }
    for (auto& t : threads) {
        t.join();
    }
}

int SendFramed(KyvMclDeviceHandle device, const std::string& text, int timeoutMs) {
    const std::string command = Command(text);
    char answer[512];
    int length = 0;
    return KyvMcl_DeviceManager_SendCommand(device, command.data(), static_cast<int>(command.size()), answer,
                                            sizeof answer, &length, timeoutMs);
}

} // namespace

TEST_F(KyvMclTimeout, SilentPrinterEndsEveryCallWithinItsTimeOut) {
    // Devices in the state each call needs: claimed ones get their own sessions (the last claim holds the
    // printer; the others only learn it at their next exchange, which the silent printer never gives).
    std::vector<KyvMclDeviceHandle> claimed;
    for (int i = 0; i < 5; ++i) {
        KyvMclDeviceHandle device = Open();
        ASSERT_EQ(KyvMcl_DeviceManager_ForceClaimDeviceEx(device, 40000 + i, nullptr), 1);
        claimed.push_back(device);
    }
    std::vector<KyvMclDeviceHandle> opened;
    for (int i = 0; i < 3; ++i) {
        opened.push_back(Open());
    }
    // The printer keeps every link open and answers nothing for longer than any call waits.
    ASSERT_TRUE(control_.Delay(10000));

    unsigned char raw[32];
    int code = 0;
    std::vector<TimedCall> calls = {
        {"ClaimDevice", opened[0], KyvMcl_DeviceManager_ClaimDevice, 0, kStatusBudgetMs},
        {"ForceClaimDeviceEx", opened[1],
         [](KyvMclDeviceHandle d) { return KyvMcl_DeviceManager_ForceClaimDeviceEx(d, 50000, nullptr); }, 0,
         kStatusBudgetMs},
        {"GetRawPrinterStatus", opened[2],
         [&raw](KyvMclDeviceHandle d) { return KyvMcl_DeviceStatus_GetRawPrinterStatus(d, raw, 32); }, 0,
         kStatusBudgetMs},
        {"GetPrinterStatus", claimed[0],
         [&code](KyvMclDeviceHandle d) { return KyvMcl_DeviceStatus_GetPrinterStatus(d, &code); }, 3, kStatusBudgetMs},
        {"IsCoverOpened", claimed[1], KyvMcl_DeviceStatus_IsCoverOpened, 2, kStatusBudgetMs},
        {"ReleaseDevice", claimed[2], KyvMcl_DeviceManager_ReleaseDevice, 0, kStatusBudgetMs},
        // A command waits no longer than its own time-out, also for the status check before it...
        {"SendCommand 1000 ms", claimed[3], [](KyvMclDeviceHandle d) { return SendFramed(d, "Rfv", 1000); }, 0, 1000},
        // ... and no longer than a status read for it.
        {"SendCommand 8000 ms", claimed[4], [](KyvMclDeviceHandle d) { return SendFramed(d, "Rfv", 8000); }, 0,
         kStatusBudgetMs},
    };
    RunTimed(calls);
    for (const auto& c : calls) {
        ExpectWithinBudget(c);
    }
    // The printer answers again for the closes, which free the claim that is still the printer's.
    ASSERT_TRUE(control_.Delay(0));
}

TEST_F(KyvMclTimeout, UnansweredOrLateRepliesEndAtTheCommandTimeOut) {
    // "Psync" is a job-stream marker the printer never answers: the status comes, the reply does not. The
    // command's own exchange waits the caller's time-out, after the forced status read before it (which has a
    // time-out of its own): the exchange is measured from the moment the printer sent that status.
    KyvMclDeviceHandle unanswered = Open();
    ASSERT_NE(KyvMcl_DeviceManager_ClaimDevice(unanswered), 0);
    const uint64_t from = JournalEnd();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(SendFramed(unanswered, "Psync;1", 1500), 0);
    const long elapsedMs = MsSince(start);
    const int64_t endUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    ExpectCommunicationLost(unanswered);
    // The status read's answer is journaled as it is sent; the command, a job-stream marker, only once the
    // printer knows whether a job follows it. The exchange began after the status came.
    std::vector<kyvemu::EmulatorJournalEntry> entries;
    ASSERT_TRUE(control_.Journal(&entries, from, nullptr)) << control_.LastError();
    const auto status = std::find_if(entries.begin(), entries.end(),
                                     [](const kyvemu::EmulatorJournalEntry& entry) { return entry.kind == "status"; });
    ASSERT_NE(status, entries.end()) << "no status read before the command";
    EXPECT_GE(elapsedMs, 1500 * 9 / 10) << "waited for its time-out";
    EXPECT_LE((endUs - status->timeUs) / 1000, 1500 * 11 / 10) << "the exchange ended within its time-out plus 10 %";
    EXPECT_LE(elapsedMs, 1500 + 1500 * 11 / 10) << "the status read and the exchange each ended within theirs";

    // Every answer 2500 ms late: a command of 2000 ms gives up in its status check.
    KyvMclDeviceHandle late = Open();
    ASSERT_NE(KyvMcl_DeviceManager_ForceClaimDevice(late), 0) << "the first device still holds the printer";
    ASSERT_TRUE(control_.Delay(2500));
    std::vector<TimedCall> calls = {{"Rfv 2000 ms, answers 2500 ms late", late,
                                     [](KyvMclDeviceHandle d) { return SendFramed(d, "Rfv", 2000); }, 0, 2000}};
    RunTimed(calls);
    ExpectWithinBudget(calls[0]);
    ASSERT_TRUE(control_.Delay(0));
}

TEST_F(KyvMclTimeout, StopEventEndsABlockedCallAtOnce) {
    KyvMclEventHandle stop = KyvMcl_Helper_CreateStopEventHandle(u"Local\\kyvmcl-stop-in-process");
    ASSERT_NE(stop, nullptr);
    KyvMclEventHandle stops[1] = {stop};
    KyvMclDeviceHandle device = Open();
    ASSERT_EQ(KyvMcl_DeviceManager_SetStopEventHandleArray(device, stops, 1), 1);
    ASSERT_NE(KyvMcl_DeviceManager_ClaimDevice(device), 0);

    // Ends the call that blocked is running on a thread of its own once blocked() holds, and checks it ended at once.
    const auto stopWhenBlocked = [&](const char* name, const std::function<int()>& call,
                                     const std::function<bool()>& blocked) {
        SCOPED_TRACE(name);
        int result = -1;
        Clock::time_point ended;
        std::thread caller([&] {
            result = call();
            ended = Clock::now();
        });
        const bool waiting = WaitUntil(blocked, 5000);
        const Clock::time_point signalled = Clock::now();
        EXPECT_EQ(KyvMcl_Helper_SetStopEventHandle(stop), 1);
        caller.join();
        EXPECT_TRUE(waiting) << "the call reached its wait";
        EXPECT_EQ(result, 0);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - signalled).count(), 500)
            << "the call ended at once";
        EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_NO_COMMUNICATION);
        EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_COMMUNICATION_LOST);
        EXPECT_EQ(KyvMcl_Helper_ResetStopEventHandle(stop), 1);
    };

    // A command waiting for the status it checks first (the printer answers 20 s late): the status read is the
    // second link the printer sees.
    ASSERT_TRUE(control_.Delay(20000));
    stopWhenBlocked(
        "command", [device] { return SendFramed(device, "Rfv", 20000); }, [this] { return State().links >= 2; });
    ASSERT_TRUE(control_.Delay(0));

    // A reset waiting up to 30 s for the printer's answer to "Scs", which the printer swallows.
    ASSERT_TRUE(control_.Drop(-1));
    const uint64_t from = JournalEnd();
    stopWhenBlocked(
        "reset", [device] { return KyvMcl_DeviceManager_ResetDevice(device); },
        [this, from] {
            std::vector<std::string> commands = CommandsSince(from);
            return std::find(commands.begin(), commands.end(), "Scs") != commands.end();
        });

    // While the event stays signalled every call fails without waiting, the status spacing included.
    ASSERT_TRUE(control_.Drop(0));
    ASSERT_EQ(KyvMcl_DeviceManager_ResetDevice(device), 1) << KyvMcl_DeviceManager_GetLastError(device);
    ASSERT_EQ(KyvMcl_Helper_SetStopEventHandle(stop), 1);
    const Clock::time_point start = Clock::now();
    unsigned char raw[32];
    EXPECT_EQ(KyvMcl_DeviceStatus_GetRawPrinterStatus(device, raw, 32), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDevice(device), 0);
    EXPECT_LT(MsSince(start), 200);
    EXPECT_EQ(KyvMcl_DeviceManager_SetStopEventHandleArray(device, nullptr, 0), 1);
    EXPECT_EQ(KyvMcl_Helper_CloseStopEventHandle(stop), 1);

    // Event names: up to 260 UTF-16 units; longer ones are refused.
    const std::u16string prefix = u"Local\\";
    KyvMclEventHandle longest = KyvMcl_Helper_CreateStopEventHandle((prefix + std::u16string(254, u'e')).c_str());
    EXPECT_NE(longest, nullptr);
    EXPECT_EQ(KyvMcl_Helper_CloseStopEventHandle(longest), 1);
    EXPECT_EQ(KyvMcl_Helper_CreateStopEventHandle((prefix + std::u16string(255, u'e')).c_str()), nullptr);
    EXPECT_EQ(KyvMcl_Helper_CreateStopEventHandle((prefix + std::u16string(100000, u'e')).c_str()), nullptr);
}

TEST_F(KyvMclTimeout, ClaimOfAnotherProcessRefusesThisOneAndItsStopEventIsSetFromHere) {
    const std::string folder = kyvtest::MakeTempFolder("kyvmcl-hold");
    const std::string readyFile = folder + "/ready";
    const std::string eventName = "Local\\kyvmcl-hold-" + std::to_string(getpid());
    kyvtest::ChildProcess holder(kyvtest::TestsDir() + "/KyvMcl_c_api", {"hold", kPrinterName, readyFile, eventName},
                                 {}, folder + "/out");
    ASSERT_TRUE(WaitUntil([&] { return access(readyFile.c_str(), F_OK) == 0; }, 10000)) << "holder claimed";
    int holderSession = 0;
    std::ifstream(readyFile) >> holderSession;
    EXPECT_GE(holderSession, 32768);
    EXPECT_EQ(State().session, holderSession);

    KyvMclDeviceHandle device = Open();
    int previous = 0;
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDeviceEx(device, 40000, &previous), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_ALREADY_CLAIMED);
    EXPECT_EQ(previous, holderSession);
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDevice(device), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_ALREADY_CLAIMED);

    // The holder is blocked by now in a command the printer never answers (it went there right after writing
    // its ready file); its stop event, set from this process, ends it.
    std::u16string wideName(eventName.begin(), eventName.end());
    KyvMclEventHandle stop = KyvMcl_Helper_CreateStopEventHandle(wideName.c_str());
    ASSERT_NE(stop, nullptr);
    const Clock::time_point signalled = Clock::now();
    ASSERT_EQ(KyvMcl_Helper_SetStopEventHandle(stop), 1);
    int exitCode = -1;
    ASSERT_TRUE(holder.Wait(5000, &exitCode));
    EXPECT_LT(MsSince(signalled), 1000) << "the holder's blocked call ended at once";
    EXPECT_EQ(exitCode, KYVMCL_ERROR_NO_COMMUNICATION);
    EXPECT_EQ(KyvMcl_Helper_CloseStopEventHandle(stop), 1);

    // The holder went away without releasing (its close, under the event still signalled, sent nothing): the
    // printer still shows its claim until it is forced.
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDevice(device), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_ALREADY_CLAIMED);
    const int automatic = KyvMcl_DeviceManager_GetAutoSession(device);
    EXPECT_EQ(KyvMcl_DeviceManager_ForceClaimDevice(device), automatic);
    EXPECT_EQ(State().session, automatic);
    EXPECT_EQ(Send(device, "Rfv"), "F1301");
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(device), 1);
    kyvtest::RemoveTree(folder);
}

TEST_F(KyvMclTimeout, ACommandThatTimedOutStillFreesTheClaimAtClose) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        bool silent;         // the printer never answers the command
        int lateMs;          // else its answer comes this late (past the command's time-out)
        bool takenMeanwhile; // another program forces the claim before the close
    } cases[] = {
        {"never answered", true, 0, false},
        {"answered late", false, 2500, false},
        {"never answered, printer taken meanwhile", true, 0, true},
    };
    // The release's commands (with their replies) in the journal from fromSeq on.
    const auto releaseSince = [this](uint64_t fromSeq) {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(control_.Journal(&entries, fromSeq, nullptr)) << control_.LastError();
        Pairs sent;
        for (const auto& entry : entries) {
            if (entry.kind == "command" && (entry.text.rfind("Psid;", 0) == 0 || entry.text.rfind("Pcla;", 0) == 0)) {
                sent.emplace_back(entry.text, entry.reply);
            }
        }
        return sent;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KyvMclDeviceHandle device = Open();
        const int session = KyvMcl_DeviceManager_ClaimDevice(device);
        ASSERT_NE(session, 0);
        ASSERT_TRUE(c.silent ? control_.SetSilent("Rfv", true) : control_.DelayCommand("Rfv", c.lateMs));

        // The command fails as it always did, and the device refuses everything but reset and close.
        EXPECT_EQ(SendFramed(device, "Rfv", 1000), 0);
        ExpectCommunicationLost(device);
        EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(device), 0);
        EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_BAD_STATE);
        EXPECT_EQ(State().session, session);

        KyvMclDeviceHandle other = nullptr;
        if (c.takenMeanwhile) {
            other = Open();
            ASSERT_EQ(KyvMcl_DeviceManager_ForceClaimDeviceEx(other, 40100, nullptr), 1);
        }
        const uint64_t closing = JournalEnd();
        Close(device);
        kyvemu::EmulatorState state = State();
        if (c.takenMeanwhile) {
            // The printer no longer shows this device's session: the close leaves the other program's claim.
            EXPECT_EQ(releaseSince(closing), Pairs{});
            EXPECT_EQ(state.session, 40100);
            EXPECT_EQ(state.raw[4] & 0x80, 0x80);
            EXPECT_EQ(Send(other, "Rsid"), "40100");
            EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(other), 1);
            Close(other);
            state = State();
        } else {
            // Freed at the close, each answered on its own (a late reply is never taken for them).
            EXPECT_EQ(releaseSince(closing), (Pairs{{"Psid;0;0;D", "OK"}, {"Pcla;0", "OK"}}));
        }
        EXPECT_EQ(state.session, 0);
        EXPECT_EQ(state.raw[4] & 0x80, 0) << "the printer is not left claimed";

        // A later connection claims the printer without forcing it and is answered.
        ASSERT_TRUE(c.silent ? control_.SetSilent("Rfv", false) : control_.DelayCommand("Rfv", 0));
        KyvMclDeviceHandle next = Open();
        EXPECT_NE(KyvMcl_DeviceManager_ClaimDevice(next), 0) << KyvMcl_DeviceManager_GetLastError(next);
        EXPECT_EQ(Send(next, "Rfv"), "F1301");
        EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(next), 1);
        Close(next);
    }
}
