/*
 * Tests events inside one process and between processes. Named events live in a table file in the
 * run folder that processes under the same machine root share, which is why each test starts from
 * a root of its own. The event_probe helper plays the other process: it waits, holds an event,
 * races to create one, or dies at a bad moment. A test acts after the helper has reported, through
 * a ready event or a line in an output file, and its waits have time limits, so a hang ends as a
 * failure.
 */
#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using namespace platform;

namespace {

const std::string kProbe = kyvtest::TestsDir() + "/event_probe";

// A fresh machine root, prepared as a program's start would, with no event table in it yet.
class EventTest : public ::testing::Test {
protected:
    // The run folder for the table and the log folder read by some tests are made here.
    void SetUp() override { ASSERT_TRUE(PrepareMachineRoot()); }
    kyvtest::TempMachineRoot root_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (bounded) until the child's named ready event is set.
void AwaitReady(Event* ready, kyvtest::ChildProcess& child) {
    // A failed ASSERT leaves just this function, not the test that called it; the failure is
    // recorded all the same.
    ASSERT_EQ(WaitForOne(ready, 10000), kWaitObject0) << "the helper did not get ready";
    // The ready event is a manual one and stays set even if the helper has ended since, so being
    // alive is checked apart from it.
    ASSERT_TRUE(child.Running());
}

// False means that the child was still running after ten seconds.
bool AwaitExit(kyvtest::ChildProcess& child, int* code) {
    return child.Wait(10000, code);
}

} // namespace

TEST_F(EventTest, AutoAndManualResetSemantics) {
    // An empty name makes an unnamed event, which does without the shared table. Both kinds have
    // to pass the same steps.
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        // The two flags are the kind (true for manual reset) and the first state (true for set),
        // in that order.
        std::unique_ptr<Event> autoEvent = Event::Create(named ? "Local\\auto" : "", false, false);
        std::unique_ptr<Event> manual = Event::Create(named ? "Local\\manual" : "", true, true);
        ASSERT_TRUE(autoEvent && manual);
        EXPECT_FALSE(autoEvent->IsManualReset());
        EXPECT_TRUE(manual->IsManualReset());

        EXPECT_FALSE(autoEvent->TryAcquire());
        EXPECT_TRUE(autoEvent->Set());
        EXPECT_TRUE(autoEvent->IsSignalled()) << "looking does not consume";
        EXPECT_TRUE(autoEvent->TryAcquire());
        EXPECT_FALSE(autoEvent->TryAcquire()) << "a satisfied wait consumes an auto-reset signal";
        autoEvent->Set();
        // A wait with a limit of 0 looks once and returns. It consumes the signal just as
        // TryAcquire does, so the second one finds nothing.
        EXPECT_EQ(WaitForOne(autoEvent.get(), 0), kWaitObject0);
        EXPECT_EQ(WaitForOne(autoEvent.get(), 0), kWaitTimeout);

        EXPECT_TRUE(manual->TryAcquire());
        EXPECT_EQ(WaitForOne(manual.get(), 0), kWaitObject0);
        EXPECT_TRUE(manual->IsSignalled()) << "a manual event stays set";
        manual->Reset();
        EXPECT_EQ(WaitForOne(manual.get(), 0), kWaitTimeout);

        // A pulse with nobody waiting changes nothing that a later wait could see.
        manual->Pulse();
        autoEvent->Pulse();
        EXPECT_EQ(WaitForOne(manual.get(), 0), kWaitTimeout);
        EXPECT_EQ(WaitForOne(autoEvent.get(), 0), kWaitTimeout);
        manual->Set();
        manual->Pulse();
        EXPECT_FALSE(manual->IsSignalled()) << "a pulse leaves the event reset";
    }
}

TEST_F(EventTest, CreateOpensAnExistingEventAndTheLastHandleFreesIt) {
    // Both variables start with values the call must change, so a result that was not written
    // shows up.
    uint32_t error = 99;
    bool existed = true;
    std::unique_ptr<Event> first = Event::Create("Global\\Shared", true, false, &error, &existed);
    ASSERT_TRUE(first);
    EXPECT_EQ(error, kErrorSuccess);
    EXPECT_FALSE(existed);
    EXPECT_EQ(GetLastError(), kErrorSuccess);
    EXPECT_EQ(first->Name(), "Global\\Shared");

    // Opening again ignores the requested kind and state.
    std::unique_ptr<Event> second = Event::Create("Global\\Shared", false, true, &error, &existed);
    ASSERT_TRUE(second);
    EXPECT_TRUE(existed);
    // The call succeeds and still leaves an error code behind: as with Win32, this is how a caller
    // without the existed argument learns that the event was there before.
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
    EXPECT_TRUE(second->IsManualReset());
    EXPECT_FALSE(second->IsSignalled());
    second->Set();
    EXPECT_TRUE(first->IsSignalled()) << "two handles, one event";

    // Names are exact: the namespace prefix and the case are part of them.
    for (const char* other : {"Local\\Shared", "Shared", "Global\\shared"}) {
        EXPECT_EQ(Event::Open(other, &error), nullptr) << other;
        EXPECT_EQ(error, kErrorFileNotFound) << other;
    }

    // Closes the creator's handle first: the event lives as long as any handle to it is open,
    // whoever made it.
    first.reset();
    std::unique_ptr<Event> opened = Event::Open("Global\\Shared", &error);
    ASSERT_TRUE(opened) << "one handle is still open";
    EXPECT_TRUE(opened->IsSignalled());
    // With these two the last handles go. The event was set, so a state left behind in its slot
    // would show in fresh below.
    second.reset();
    opened.reset();
    EXPECT_EQ(Event::Open("Global\\Shared", &error), nullptr);
    EXPECT_EQ(error, kErrorFileNotFound);
    std::unique_ptr<Event> fresh = Event::Create("Global\\Shared", false, false, &error, &existed);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(fresh->IsSignalled()) << "made anew with the new creator's state";
}

TEST_F(EventTest, BadNamesAreRefused) {
    const std::string smiley = "\xF0\x9F\x98\x80"; // two UTF-16 units
    std::string smileys130;
    // 130 of them are 260 UTF-16 units, though 520 bytes in UTF-8. They just fit, and one x more
    // makes 261, so the limit is not counted in bytes or characters.
    for (int i = 0; i < 130; ++i) {
        smileys130 += smiley;
    }
    struct Case {
        std::string name;
        uint32_t error; // kErrorSuccess: accepted
    } cases[] = {
        {std::string(260, 'a'), kErrorSuccess},
        {std::string(261, 'a'), kErrorBadPathname},
        {"Local\\" + std::string(254, 'b'), kErrorSuccess},
        {"Local\\" + std::string(255, 'b'), kErrorBadPathname},
        {smileys130, kErrorSuccess},
        {smileys130 + "x", kErrorBadPathname},
        {std::string("a\0b", 3), kErrorBadPathname},
        {"bad\xFFutf8", kErrorBadPathname},
        {"Local\\", kErrorBadPathname},
        {"Global\\", kErrorBadPathname},
    };
    for (const Case& c : cases) {
        uint32_t error = 99;
        std::unique_ptr<Event> event = Event::Create(c.name, true, false, &error);
        EXPECT_EQ(error, c.error) << c.name.size() << " bytes";
        EXPECT_EQ(event != nullptr, c.error == kErrorSuccess);
        if (c.error != kErrorSuccess) {
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(Event::Open(c.name, &error), nullptr);
            EXPECT_EQ(error, c.error);
        }
    }
    uint32_t error = 0;
    // Create takes an empty name as a wish for an unnamed event, but there is none that Open could
    // find, so here it is a wrong parameter and not a bad name.
    EXPECT_EQ(Event::Open("", &error), nullptr);
    EXPECT_EQ(error, kErrorInvalidParameter);
}

TEST_F(EventTest, FullTableIsReportedAndRecovers) {
    std::vector<std::unique_ptr<Event>> events;
    uint32_t error = 0;
    // Creates events until the table refuses one. The handles are kept in the vector, as a dropped
    // one would free its slot again, and the cap of 100000 ends the loop if no limit is met.
    for (;;) {
        std::unique_ptr<Event> event =
            Event::Create("Local\\fill-" + std::to_string(events.size()), false, false, &error);
        if (!event) {
            break;
        }
        events.push_back(std::move(event));
        ASSERT_LT(events.size(), 100000u);
    }
    EXPECT_EQ(error, kErrorNoSystemResources);
    EXPECT_EQ(events.size(), 4096u);
    // Opening one that is there still works; a freed slot is used again.
    EXPECT_TRUE(Event::Open("Local\\fill-17"));
    // One freed slot makes room for exactly one event: the next Create takes it, and the one after
    // that is refused as before.
    events[17].reset();
    std::unique_ptr<Event> another = Event::Create("Local\\another", false, false, &error);
    EXPECT_TRUE(another) << error;
    EXPECT_FALSE(Event::Create("Local\\one-more", false, false, &error));
    EXPECT_EQ(error, kErrorNoSystemResources);
    EXPECT_NE(ReadFile(LogFolder() + "/debug.log").find("event table is full"), std::string::npos);
}

TEST_F(EventTest, GarbageTableFileFailsClearly) {
    // The last case gives a length of 8 because its text holds zero bytes. It is long enough and
    // begins well enough to get as far as the version check, as the log lines looked for below
    // show.
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"short", "abc"},
        {"text", std::string(8192, 'x')},
        {"other version", std::string("KYVE\x07\0\0\0", 8) + std::string(5000000, '\0')},
    };
    const std::string path = RunFolder() + "/events";
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        uint32_t error = 0;
        EXPECT_EQ(Event::Create("Local\\x", true, false, &error), nullptr) << c.what;
        EXPECT_EQ(error, kErrorInvalidData) << c.what;
        // Open still finds the bad content after Create has failed, so Create has not quietly
        // replaced the file with a new table.
        EXPECT_EQ(Event::Open("Local\\x", &error), nullptr) << c.what;
        EXPECT_EQ(error, kErrorInvalidData) << c.what;
    }
    std::string log = ReadFile(LogFolder() + "/debug.log");
    EXPECT_NE(log.find("is not an event table"), std::string::npos) << log;
    EXPECT_NE(log.find("has version 7"), std::string::npos) << log;
    // Unnamed events do not need the table.
    std::unique_ptr<Event> local = Event::Create("", true, true);
    ASSERT_TRUE(local);
    EXPECT_EQ(WaitForOne(local.get(), 0), kWaitObject0);
}

TEST_F(EventTest, SetInOneProcessWakesWaitForAnyInAnother) {
    std::vector<std::unique_ptr<Event>> events;
    // The order matters: the helper is given the same names in the same order and exits with the
    // index of the one that ended its wait, so c is 2.
    for (const char* name : {"Local\\a", "Local\\b", "Local\\c"}) {
        events.push_back(Event::Create(name, false, false));
        ASSERT_TRUE(events.back());
    }
    std::unique_ptr<Event> ready = Event::Create("Local\\ready", true, false);
    {
        kyvtest::ChildProcess child(kProbe,
                                    {"wait", "any", "10000", "Local\\ready", "Local\\a", "Local\\b", "Local\\c"});
        // Setting the event before the helper is ready would prove less, since it would then find
        // the signal there and not be woken by it.
        AwaitReady(ready.get(), child);
        events[2]->Set();
        int code = -1;
        ASSERT_TRUE(AwaitExit(child, &code));
        EXPECT_EQ(code, 2);
        EXPECT_FALSE(events[2]->IsSignalled()) << "the other process's wait consumed it";
    }
    // With several set, the lowest index wins and only that one is taken.
    events[1]->Set();
    events[2]->Set();
    ready->Reset();
    {
        kyvtest::ChildProcess child(kProbe, {"wait", "any", "10000", "-", "Local\\a", "Local\\b", "Local\\c"});
        int code = -1;
        ASSERT_TRUE(AwaitExit(child, &code));
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(events[1]->IsSignalled());
        EXPECT_TRUE(events[2]->IsSignalled());
    }
}

TEST_F(EventTest, OneAutoResetSetWakesExactlyOneOfTwoProcesses) {
    std::unique_ptr<Event> event = Event::Create("Local\\one", false, false);
    std::unique_ptr<Event> readyA = Event::Create("Local\\readyA", true, false);
    std::unique_ptr<Event> readyB = Event::Create("Local\\readyB", true, false);
    kyvtest::ChildProcess a(kProbe, {"wait", "any", "10000", "Local\\readyA", "Local\\one"});
    kyvtest::ChildProcess b(kProbe, {"wait", "any", "10000", "Local\\readyB", "Local\\one"});
    // Both helpers have to be ready before the Set, or the first one could take the signal with
    // nobody competing for it.
    AwaitReady(readyA.get(), a);
    AwaitReady(readyB.get(), b);
    event->Set();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Either helper may be the one that wakes, so the test watches both and stops as soon as one
    // has ended.
    while (a.Running() && b.Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // If neither has ended by the deadline, b is taken as woken and its Wait below fails. If both
    // have ended, the check on other fails.
    kyvtest::ChildProcess& woken = a.Running() ? b : a;
    kyvtest::ChildProcess& other = a.Running() ? a : b;
    int code = -1;
    ASSERT_TRUE(woken.Wait(1000, &code));
    EXPECT_EQ(code, 0);
    // The other one stays asleep (watched for a while) until a second Set.
    EXPECT_FALSE(other.Wait(300, &code)) << "both processes woke for one Set";
    // The first signal was used up by the woken process, so what wakes the other one below can
    // just be the second Set.
    EXPECT_FALSE(event->IsSignalled());
    event->Set();
    ASSERT_TRUE(AwaitExit(other, &code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(event->IsSignalled());
}

TEST_F(EventTest, KilledHolderLeavesNoStaleState) {
    std::unique_ptr<Event> ready = Event::Create("Local\\ready", true, false);
    // The helper makes the event and keeps it open and set, then reports through the ready event.
    kyvtest::ChildProcess child(kProbe, {"hold", "Local\\held", "1", "1", "Local\\ready"});
    AwaitReady(ready.get(), child);
    std::unique_ptr<Event> seen = Event::Open("Local\\held");
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->IsSignalled());
    // This handle has to go as well, or it would keep the event alive after the helper's death.
    seen.reset();

    // SIGKILL cannot be caught, so the helper gets no chance to close its handle. The table itself
    // has to find out that the holder is dead.
    child.Kill(SIGKILL);
    // Wait for its death but leave it a zombie: a zombie holds nothing either.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.Pid()), &info, WEXITED | WNOWAIT), 0);

    uint32_t error = 0;
    EXPECT_EQ(Event::Open("Local\\held", &error), nullptr);
    EXPECT_EQ(error, kErrorFileNotFound);
    bool existed = true;
    std::unique_ptr<Event> fresh = Event::Create("Local\\held", false, false, &error, &existed);
    ASSERT_TRUE(fresh);
    // The dead helper's event was set; the new one must carry nothing of it and follow its own
    // creator's arguments.
    EXPECT_FALSE(existed);
    EXPECT_FALSE(fresh->IsManualReset());
    EXPECT_FALSE(fresh->IsSignalled());
}

TEST_F(EventTest, ProcessesCreatingTheTableAtOnceShareOne) {
    ASSERT_FALSE(std::ifstream(RunFolder() + "/events").good()) << "the test needs a root without a table";
    const int kChildren = 6;
    std::vector<std::unique_ptr<kyvtest::ChildProcess>> children;
    std::vector<std::string> outputs;
    // The helpers start without waiting for each other and all find no table file. Each writes its
    // result to its own output file, so their lines cannot mix.
    for (int i = 0; i < kChildren; ++i) {
        outputs.push_back(root_.Path() + "/race" + std::to_string(i) + ".txt");
        children.push_back(std::make_unique<kyvtest::ChildProcess>(
            kProbe, std::vector<std::string>{"race", "Local\\race", "Local\\quit"},
            std::map<std::string, std::string>{}, outputs.back()));
    }
    int created = 0;
    for (int i = 0; i < kChildren; ++i) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string text;
        // The line counts as complete once its newline is there; reading earlier could catch half
        // a line.
        while ((text = ReadFile(outputs[i])).find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_NE(text.find("existed="), std::string::npos) << "child " << i << ": " << text;
        created += text.find("existed=0") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(created, 1) << "exactly one process made the event";
    // The helpers stay alive until quit is set, so their handles still hold both events when the
    // test opens them by name.
    std::unique_ptr<Event> race = Event::Open("Local\\race");
    ASSERT_TRUE(race) << "the test process sees the children's table";
    EXPECT_EQ(WaitForOne(race.get(), 10000), kWaitObject0);
    std::unique_ptr<Event> quit = Event::Open("Local\\quit");
    ASSERT_TRUE(quit);
    quit->Set();
    for (auto& child : children) {
        int code = -1;
        ASSERT_TRUE(AwaitExit(*child, &code));
        EXPECT_EQ(code, 0);
    }
}

TEST_F(EventTest, ProcessKilledHoldingTheTableLockDoesNotBlockOthers) {
    // Set and held by this process throughout, so that its entry can be compared after the repair.
    std::unique_ptr<Event> kept = Event::Create("Local\\kept", true, true);
    ASSERT_TRUE(kept);
    std::string output = root_.Path() + "/locker.txt";
    kyvtest::ChildProcess locker(kProbe, {"lock-table"}, {}, output);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The word in the file says that the helper now has the lock. Killing it earlier might leave
    // the lock free and prove nothing.
    while (ReadFile(output).find("locked") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(ReadFile(output).find("locked"), std::string::npos);
    locker.Kill(SIGKILL);
    int code = -1;
    // Once the helper is known to be gone, the next one is sure to meet a lock whose owner is
    // dead.
    ASSERT_TRUE(locker.Wait(10000, &code));

    // Another process takes the abandoned lock, repairs the table and goes on (bounded: a hang fails here).
    kyvtest::ChildProcess toucher(kProbe, {"touch", "Local\\after"});
    ASSERT_TRUE(toucher.Wait(10000, &code)) << "the table lock stayed held by a dead process";
    EXPECT_EQ(code, 0);
    // The event was set before the lock was abandoned, and the repair must not have changed that.
    EXPECT_TRUE(kept->IsSignalled());
    std::unique_ptr<Event> again = Event::Open("Local\\kept");
    ASSERT_TRUE(again) << "the repair kept the live holder's event";
    EXPECT_TRUE(again->Set());
    // The log line proves that the dead owner was noticed, and that the helper had not let go of
    // the lock before it died.
    EXPECT_NE(ReadFile(LogFolder() + "/debug.log").find("died holding the event table's lock"), std::string::npos);
}
