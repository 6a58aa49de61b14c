#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/Thread.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

const std::string kProbe = kyvtest::TestsDir() + "/event_probe";

class WaitableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PrepareMachineRoot()); }
    kyvtest::TempMachineRoot root_;
};

using Clock = std::chrono::steady_clock;

long long ElapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

long long MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// A pipe whose ends close themselves.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

double ProcessCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

} // namespace

TEST_F(WaitableTest, TimeOutsKeepTheirLength) {
    std::unique_ptr<Event> named = Event::Create("Local\\never", true, false);
    std::unique_ptr<Event> local = Event::CreateUnnamed(false, false);
    ASSERT_TRUE(named && local);
    struct Case {
        uint32_t timeoutMs;
        std::vector<Waitable*> objects;
    } cases[] = {{0, {local.get()}}, {60, {local.get()}}, {60, {named.get(), local.get()}}, {150, {named.get()}}};
    for (const Case& c : cases) {
        auto start = Clock::now();
        EXPECT_EQ(WaitForAny(c.objects, c.timeoutMs), kWaitTimeout);
        long long took = ElapsedMs(start);
        EXPECT_GE(took, c.timeoutMs);
        EXPECT_LT(took, c.timeoutMs + 40) << c.timeoutMs;
    }
    auto start = Clock::now();
    EXPECT_EQ(PollWithHandles(nullptr, 0, {named.get()}, 50), kPollTimeout);
    EXPECT_GE(ElapsedMs(start), 50);
    EXPECT_EQ(WaitForAll({named.get(), local.get()}, 30), kWaitTimeout);
}

TEST_F(WaitableTest, BadArgumentsFail) {
    std::unique_ptr<Event> event = Event::CreateUnnamed(true, true);
    std::vector<std::unique_ptr<Event>> many;
    std::vector<Waitable*> handles;
    for (int i = 0; i < 65; ++i) {
        many.push_back(Event::CreateUnnamed(true, i == 63));
        handles.push_back(many.back().get());
    }
    EXPECT_EQ(WaitForAny(handles, 0), kWaitFailed) << "65 handles";
    handles.pop_back();
    EXPECT_EQ(WaitForAny(handles, 0), kWaitObject0 + 63) << "64 handles are allowed";
    EXPECT_EQ(WaitForOne(nullptr, 0), kWaitFailed);
    EXPECT_EQ(WaitForAny({}, 0), kWaitFailed);
    EXPECT_EQ(WaitForAny({event.get(), nullptr}, 0), kWaitFailed);
    EXPECT_EQ(WaitForAll({}, 0), kWaitFailed);
    errno = 0;
    EXPECT_EQ(PollWithHandles(nullptr, 0, {nullptr}, 0), kPollError);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(WaitableTest, WaitForAllTakesAllAtOnce) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        std::unique_ptr<Event> a = Event::Create(named ? "Local\\a" : "", false, false);
        std::unique_ptr<Event> b = Event::Create(named ? "Local\\b" : "", false, false);
        std::unique_ptr<Event> m = Event::Create(named ? "Local\\m" : "", true, true);
        std::vector<Waitable*> all = {a.get(), b.get(), m.get()};
        a->Set();
        EXPECT_EQ(WaitForAll(all, 20), kWaitTimeout);
        EXPECT_TRUE(a->IsSignalled()) << "nothing is taken until all are there";

        std::atomic<uint32_t> result{12345};
        std::thread waiter([&] { result = WaitForAll(all, 10000); });
        // A competing wait that takes a in between forces the first to wait for another a.
        EXPECT_EQ(WaitForOne(a.get(), 0), kWaitObject0);
        b->Set();
        a->Set();
        waiter.join();
        EXPECT_EQ(result, kWaitObject0);
        EXPECT_FALSE(a->IsSignalled());
        EXPECT_FALSE(b->IsSignalled());
        EXPECT_TRUE(m->IsSignalled()) << "manual events stay set";
    }
}

TEST_F(WaitableTest, SetFromAnotherThreadWakesAtOnce) {
    // The set goes through the waited handle or, for a named event, through another handle of this process.
    enum Setter { kUnnamed, kNamed, kNamedOtherHandle };
    for (Setter setter : {kUnnamed, kNamed, kNamedOtherHandle}) {
        SCOPED_TRACE(setter == kUnnamed ? "unnamed" : setter == kNamed ? "named" : "named, other handle");
        const bool named = setter != kUnnamed;
        std::unique_ptr<Event> stop = Event::Create(named ? "Local\\stop" : "", true, false);
        std::unique_ptr<Event> second =
            setter == kNamedOtherHandle ? Event::Create("Local\\stop", true, false) : nullptr;
        Event* set = second ? second.get() : stop.get();
        std::unique_ptr<Event> other = Event::CreateUnnamed(false, false);
        std::atomic<pid_t> tid{0};
        std::atomic<uint32_t> result{12345};
        std::atomic<long long> wokeNs{0};
        std::thread waiter([&] {
            tid = kyvtest::CurrentThreadId();
            result = WaitForAny({other.get(), stop.get()}, 10000);
            wokeNs = MonotonicNs();
        });
        while (tid == 0) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(kyvtest::ThreadAsleepInPoll(tid));
        long long setNs = MonotonicNs();
        set->Set();
        waiter.join();
        EXPECT_EQ(result, kWaitObject0 + 1);
        // Woken by the set, not by the wait's time-out: a busy machine may take a while to run the waiter again.
        EXPECT_LT(wokeNs - setNs, 5000000000LL);
    }
}

// A blocked wait on as many named events as a wait takes is woken by a set of the last one through another
// handle, which it learns of only by the watch on that event's slot.
TEST_F(WaitableTest, AWaitOnTheMostNamedEventsWakesForTheLastOne) {
    std::vector<std::unique_ptr<Event>> events;
    std::vector<Waitable*> handles;
    for (size_t i = 0; i < kMaximumWaitObjects; ++i) {
        events.push_back(Event::Create("Local\\most" + std::to_string(i), false, false));
        ASSERT_TRUE(events.back());
        handles.push_back(events.back().get());
    }
    std::unique_ptr<Event> last = Event::Create("Local\\most" + std::to_string(kMaximumWaitObjects - 1), false, false);
    ASSERT_TRUE(last);
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all" : "any");
        if (all) {
            for (size_t i = 0; i + 1 < events.size(); ++i) {
                events[i]->Set();
            }
        }
        std::atomic<pid_t> tid{0};
        std::atomic<uint32_t> result{12345};
        std::thread waiter([&] {
            tid = kyvtest::CurrentThreadId();
            result = all ? WaitForAll(handles, 60000) : WaitForAny(handles, 60000);
        });
        while (tid == 0) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(kyvtest::ThreadAsleepInPoll(tid));
        const auto set = Clock::now();
        last->Set();
        waiter.join();
        // Woken by the set, not found by the last look at the end of the time-out.
        EXPECT_LT(ElapsedMs(set), 30000);
        EXPECT_EQ(result, all ? kWaitObject0 : kWaitObject0 + static_cast<uint32_t>(kMaximumWaitObjects - 1));
        EXPECT_FALSE(events.front()->IsSignalled());
        EXPECT_FALSE(last->IsSignalled());
    }
}

// Many threads that wait and are woken at the same moments, each on its own event and on one named event they
// share: every set reaches its waiter (none sleeps to its time-out), and a set of the shared event through
// another handle ends them all.
TEST_F(WaitableTest, ThreadsWokenTogetherEachGetTheirOwnSets) {
    constexpr int kThreads = 16;
    constexpr int kRounds = 200;
    std::unique_ptr<Event> shared = Event::Create("Local\\together", true, false);
    std::unique_ptr<Event> sharedOther = Event::Create("Local\\together", true, false);
    ASSERT_TRUE(shared && sharedOther);
    std::vector<std::unique_ptr<Event>> go;
    std::vector<std::unique_ptr<Event>> done;
    for (int i = 0; i < kThreads; ++i) {
        go.push_back(Event::CreateUnnamed(false, false));
        done.push_back(Event::CreateUnnamed(false, false));
    }
    std::atomic<int> missed{0};
    std::atomic<int> ended{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kThreads; ++i) {
        waiters.emplace_back([&, i] {
            for (;;) {
                const uint32_t result = WaitForAny({go[i].get(), shared.get()}, 10000);
                if (result == kWaitObject0 + 1) {
                    ++ended;
                    return;
                }
                if (result != kWaitObject0) {
                    ++missed;
                    return;
                }
                done[i]->Set();
            }
        });
    }
    int rounds = 0;
    bool answered = true;
    for (; rounds < kRounds && answered && missed == 0; ++rounds) {
        for (auto& event : go) {
            event->Set();
        }
        for (auto& event : done) {
            answered = answered && WaitForOne(event.get(), 10000) == kWaitObject0;
        }
    }
    sharedOther->Set();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_TRUE(answered) << "round " << rounds;
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(ended, kThreads);
}

// Many waits on one unnamed event (so only this process's own notice can wake them), some listing it twice, while
// each thread's own event makes waits end and begin again around the others, and then ends half of them for
// good: every wait still on the shared event when it is set wakes at once, whichever waits came and went.
TEST_F(WaitableTest, EveryWaitOnAnEventWakesAtItsSetAfterOthersCameAndWent) {
    constexpr int kThreads = 12;
    std::unique_ptr<Event> shared = Event::CreateUnnamed(true, false);
    std::vector<std::unique_ptr<Event>> own;
    std::vector<std::unique_ptr<Event>> done;
    for (int i = 0; i < kThreads; ++i) {
        own.push_back(Event::CreateUnnamed(false, false));
        done.push_back(Event::CreateUnnamed(false, false));
    }
    std::vector<std::atomic<bool>> quit(kThreads);
    std::atomic<int> missed{0};
    std::atomic<int> woken{0};
    std::vector<std::atomic<pid_t>> tids(kThreads);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kThreads; ++i) {
        waiters.emplace_back([&, i] {
            tids[i] = kyvtest::CurrentThreadId();
            std::vector<Waitable*> objects{own[i].get(), shared.get()};
            if (i % 3 == 0) {
                objects.push_back(shared.get()); // the same object twice in one wait
            }
            for (;;) {
                const uint32_t result = WaitForAny(objects, 10000);
                if (result == kWaitObject0 + 1) {
                    ++woken;
                    return;
                }
                if (result != kWaitObject0) {
                    ++missed;
                    return;
                }
                if (quit[i]) {
                    return;
                }
                done[i]->Set();
            }
        });
    }
    // Waits leave and come back in an order unlike the one they came in: the first one registered, the last,
    // and those between.
    bool cameBack = true;
    for (int round = 0; round < 50 && cameBack; ++round) {
        for (int k = 0; k < kThreads && cameBack; ++k) {
            const int i = (round * 5 + k * 7) % kThreads;
            if ((round + k) % 2 == 0) {
                own[i]->Set();
                cameBack = WaitForOne(done[i].get(), 10000) == kWaitObject0;
            }
        }
    }
    EXPECT_TRUE(cameBack) << "a wait that left did not answer";
    // Half of them leave for good, in another order.
    int staying = 0;
    for (int k = 0; k < kThreads; ++k) {
        const int i = (k * 5 + 3) % kThreads;
        if (k % 2 == 0) {
            quit[i] = true;
            own[i]->Set();
            waiters[i].join();
        } else {
            ++staying;
        }
    }
    // Every thread is joined whatever fails: the set below ends the waits that stay.
    for (int i = 0; i < kThreads; ++i) {
        if (!quit[i]) {
            EXPECT_TRUE(kyvtest::ThreadAsleepInPoll(tids[i])) << "waiter " << i;
        }
    }
    const auto setAt = Clock::now();
    shared->Set();
    for (int i = 0; i < kThreads; ++i) {
        if (!quit[i]) {
            waiters[i].join();
        }
    }
    EXPECT_LT(ElapsedMs(setAt), 5000) << "a wait was not woken by the set";
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(woken, staying);
}

TEST_F(WaitableTest, PulseReleasesTheCurrentWaiters) {
    for (bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        std::unique_ptr<Event> event = Event::Create(manual ? "Local\\pm" : "Local\\pa", manual, false);
        std::atomic<int> released{0};
        std::atomic<pid_t> tids[2] = {{0}, {0}};
        std::thread waiters[2];
        for (int i = 0; i < 2; ++i) {
            waiters[i] = std::thread([&, i] {
                tids[i] = kyvtest::CurrentThreadId();
                if (WaitForOne(event.get(), 2000) == kWaitObject0) {
                    ++released;
                }
            });
        }
        for (auto& tid : tids) {
            while (tid == 0) {
                std::this_thread::yield();
            }
            ASSERT_TRUE(kyvtest::ThreadAsleepInPoll(tid));
        }
        event->Pulse();
        if (manual) {
            for (auto& w : waiters) {
                w.join();
            }
            EXPECT_EQ(released, 2);
        } else {
            auto deadline = Clock::now() + std::chrono::seconds(5);
            while (released == 0 && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(released, 1);
            event->Set();
            for (auto& w : waiters) {
                w.join();
            }
            EXPECT_EQ(released, 2) << "the second waiter was still waiting";
        }
        EXPECT_FALSE(event->IsSignalled());
    }
}

TEST_F(WaitableTest, PollWithHandlesReportsHandlesFirstThenDescriptors) {
    std::unique_ptr<Event> stop = Event::CreateUnnamed(true, false);
    std::unique_ptr<Event> named = Event::Create("Local\\poll", false, false);
    Pipe pipe;
    pollfd fds[1] = {{pipe.fds[0], POLLIN, 0}};
    EXPECT_EQ(PollWithHandles(fds, 1, {stop.get(), named.get()}, 0), kPollTimeout);

    ASSERT_EQ(::write(pipe.fds[1], "x", 1), 1);
    fds[0].revents = 0;
    EXPECT_EQ(PollWithHandles(fds, 1, {stop.get(), named.get()}, 1000), kPollFdReady);
    EXPECT_TRUE(fds[0].revents & POLLIN);

    // Both ready: the handle wins, the descriptor's revents are left alone.
    named->Set();
    fds[0].revents = 0;
    EXPECT_EQ(PollWithHandles(fds, 1, {stop.get(), named.get()}, 1000), 1);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_FALSE(named->IsSignalled()) << "the auto-reset handle was acquired";
    stop->Set();
    EXPECT_EQ(PollWithHandles(fds, 1, {stop.get(), named.get()}, 1000), 0);

    // No handles: a plain poll.
    EXPECT_EQ(PollWithHandles(fds, 1, {}, 1000), kPollFdReady);
    char c;
    ASSERT_EQ(::read(pipe.fds[0], &c, 1), 1);
    EXPECT_EQ(PollWithHandles(fds, 1, {}, 10), kPollTimeout);
}

TEST_F(WaitableTest, SetFromAnotherProcessEndsABlockedPoll) {
    // The fault caught is a wake that never comes: the poll would then run to its end. A loaded machine delays
    // the wake by a scheduling slice or a few, never by seconds. How soon it comes (within 20 ms) is measured
    // by the wake benchmark (bench/event_wake.cpp, BM_PollWokenAcrossProcesses).
    constexpr int kPollMs = 60000;
    constexpr long long kWakeBoundNs = 5000000000LL;
    std::unique_ptr<Event> stop = Event::Create("Local\\stop", true, false);
    std::unique_ptr<Event> go = Event::Create("Local\\go", true, false);
    Pipe pipe;
    std::string output = root_.Path() + "/setter.txt";
    kyvtest::ChildProcess setter(kProbe, {"set-after", "Local\\go", "150", "Local\\stop"}, {}, output);
    go->Set();
    pollfd fds[1] = {{pipe.fds[0], POLLIN, 0}};
    int result = PollWithHandles(fds, 1, {stop.get()}, kPollMs);
    long long wokeNs = MonotonicNs();
    EXPECT_EQ(result, 0);
    int code = -1;
    ASSERT_TRUE(setter.Wait(10000, &code));
    ASSERT_EQ(code, 0);
    std::ifstream in(output);
    std::string word;
    long long setNs = 0;
    in >> word >> setNs;
    ASSERT_EQ(word, "set");
    EXPECT_LT(wokeNs - setNs, kWakeBoundNs) << "woke " << (wokeNs - setNs) / 1000 << " us after the Set";
}

TEST_F(WaitableTest, BlockedWaitsUseNoCpu) {
    // Idle waits sleep in poll() until something changes: no slices, no timers. Twenty threads waiting on
    // named and unnamed events for 300 ms must cost next to nothing.
    std::unique_ptr<Event> stop = Event::Create("Local\\idle-stop", true, false);
    std::unique_ptr<Event> local = Event::CreateUnnamed(true, false);
    std::vector<std::thread> threads;
    std::vector<std::atomic<pid_t>> tids(20);
    for (size_t i = 0; i < tids.size(); ++i) {
        threads.emplace_back([&, i] {
            tids[i] = kyvtest::CurrentThreadId();
            WaitForAny({stop.get(), local.get()}, 30000);
        });
    }
    for (auto& tid : tids) {
        while (tid == 0) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(kyvtest::ThreadAsleepInPoll(tid));
    }
    double before = ProcessCpuMs();
    std::unique_ptr<Event> pause = Event::CreateUnnamed(true, false);
    WaitForOne(pause.get(), 300);
    double spent = ProcessCpuMs() - before;
    stop->Set();
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_LT(spent, 15.0) << "ms of CPU while 20 threads waited for 300 ms";
}
