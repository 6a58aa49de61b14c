// The thread base: start, stop, bounded termination, restart.
#include "../Include/GenericThreadManager.h"

#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Tarn;

namespace {

// A worker that waits for its stop event, or (when told to) ignores it until released.
class Worker : public GenericThreadManager {
public:
    explicit Worker(bool ignoreStop = false)
        : ignoreStop_(ignoreStop), release_(platform::Event::CreateUnnamed(true, false)) {}
    ~Worker() override {
        release_->Set();
        EndThread();
    }
    void Release() { release_->Set(); }
    std::atomic<int> runs{0};
    std::atomic<bool> ended{false};

protected:
    void run() override {
        ended = false;
        ++runs;
        if (ignoreStop_) {
            platform::WaitForOne(release_.get(), platform::kInfinite);
        } else {
            platform::WaitForAny({StopEvent(), release_.get()}, platform::kInfinite);
        }
        ended = true;
    }

private:
    bool ignoreStop_;
    std::unique_ptr<platform::Event> release_;
};

TEST(TarnGenericThreadManagerTest, StartsOnceStopsAndStartsAgain) {
    Worker worker;
    EXPECT_TRUE(worker.TerminateThread(0)); // idle: at once
    worker.StopThread();                    // idle: nothing
    EXPECT_EQ(GenericThreadManager::kStateIdle, worker.GetState());
    ASSERT_TRUE(worker.StartThread(0));
    EXPECT_FALSE(worker.StartThread(0));
    EXPECT_EQ(GenericThreadManager::kStateRunning, worker.GetState());
    worker.StopThread();
    EXPECT_EQ(GenericThreadManager::kStateStopRequested, worker.GetState());
    EXPECT_TRUE(worker.TerminateThread(0));
    EXPECT_TRUE(worker.ended);
    EXPECT_EQ(GenericThreadManager::kStateIdle, worker.GetState());

    // The stop event is reset at each start: the earlier signal does not end the new thread.
    ASSERT_TRUE(worker.StartThread(0));
    EXPECT_TRUE(worker.TerminateThread(0));
    EXPECT_EQ(2, worker.runs);
}

TEST(TarnGenericThreadManagerTest, NewStartIsNotEndedByAnOldSignal) {
    Worker worker;
    ASSERT_TRUE(worker.StartThread(0));
    ASSERT_TRUE(worker.TerminateThread(1000));
    // An extra signal left over from the earlier run must not end the new one.
    worker.StopThread();
    worker.ended = false;
    ASSERT_TRUE(worker.StartThread(0));
    // Still running after 100 ms: nothing signalled this start.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until && !worker.ended) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(worker.ended);
    EXPECT_TRUE(worker.TerminateThread(1000));
}

TEST(TarnGenericThreadManagerTest, LateThreadStaysStoppingUntilJoined) {
    Worker worker(true);
    ASSERT_TRUE(worker.StartThread(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(worker.TerminateThread(100));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), 90);
    EXPECT_LT(waited.count(), 2000);
    // Not idle: it cannot be started again while its thread runs.
    EXPECT_EQ(GenericThreadManager::kStateStopRequested, worker.GetState());
    EXPECT_FALSE(worker.StartThread(0));
    worker.Release();
    EXPECT_TRUE(worker.TerminateThread(0));
    EXPECT_EQ(GenericThreadManager::kStateIdle, worker.GetState());
    EXPECT_TRUE(worker.ended);
}

} // namespace
