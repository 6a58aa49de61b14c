/*
 * Runs worker threads whose bodies block on events, so each test decides when a worker may end.
 * The checks then follow that end through the exit event, the joins, the log and the destructor.
 */
#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/Thread.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

using namespace platform;

TEST(ThreadTest, ExitEventJoinsWaitForAnyAmongEvents) {
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(PrepareMachineRoot());
    std::unique_ptr<Event> stop = Event::Create("Local\\worker-stop", true, false);
    std::unique_ptr<Event> idle = Event::CreateUnnamed(false, false);
    Thread worker("worker");
    EXPECT_TRUE(worker.TryJoin(0)) << "nothing to join before Start";
    std::atomic<bool> ran{false};
    ASSERT_TRUE(worker.Start([&] {
        // Holds the worker here until stop is set, so the checks before that see a running thread.
        WaitForOne(stop.get(), kInfinite);
        ran = true;
    }));
    EXPECT_FALSE(worker.Start([] {})) << "already running";
    EXPECT_TRUE(worker.IsRunning());

    // Idle is never set, so only the exit event at index 1 can end the wait, giving kWaitObject0 +
    // 1.
    std::vector<Waitable*> handles = {idle.get(), worker.ExitEvent()};
    EXPECT_EQ(WaitForAny(handles, 30), kWaitTimeout);
    EXPECT_FALSE(worker.TryJoin(10));
    stop->Set();
    EXPECT_EQ(WaitForAny(handles, 5000), kWaitObject0 + 1);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(WaitForOne(worker.ExitEvent(), 0), kWaitObject0) << "the exit event stays signalled";
    EXPECT_TRUE(worker.TryJoin(1000));

    // It can be started again once joined.
    stop->Reset();
    // Stop is manual-reset and was still set from the first run; without the Reset this body would
    // return at once and the zero-time-out check below could find the exit event signalled.
    ASSERT_TRUE(worker.Start([&] { WaitForOne(stop.get(), kInfinite); }));
    EXPECT_EQ(WaitForOne(worker.ExitEvent(), 0), kWaitTimeout);
    stop->Set();
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
}

TEST(ThreadTest, AnEscapedExceptionIsLoggedAndEndsTheThread) {
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(PrepareMachineRoot());
    Thread worker("thrower");
    ASSERT_TRUE(worker.Start([] { throw std::runtime_error("card jammed"); }));
    EXPECT_EQ(WaitForOne(worker.ExitEvent(), 5000), kWaitObject0);
    worker.Join();
    // Read only after Join, when the thread that logs the exception has ended.
    std::ifstream in(LogFolder() + "/debug.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("thread \"thrower\": ended by an exception: card jammed"), std::string::npos) << log.str();
}

TEST(ThreadTest, DestructorJoins) {
    std::unique_ptr<Event> release = Event::CreateUnnamed(true, false);
    std::atomic<bool> finished{false};
    {
        Thread worker;
        ASSERT_TRUE(worker.Start([&] {
            WaitForOne(release.get(), kInfinite);
            finished = true;
        }));
        // Must come before the scope closes, since the body waits without limit and the joining
        // destructor would hang.
        release->Set();
    }
    EXPECT_TRUE(finished);
}
