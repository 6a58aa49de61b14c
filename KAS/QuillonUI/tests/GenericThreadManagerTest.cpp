/*
 * Checks the start, stop and terminate cycle of GenericThreadManager through a small worker that
 * either waits for the stop or returns at once. The tests drive it from their own thread and read
 * its state number: 0 when idle, 1 once started, 2 once asked to stop. The worker reports back
 * through atomics, since both threads touch them.
 */
#include "../GenericThreadManager.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using quillonUI1::GenericThreadManager;

namespace {

// A worker that waits for the stop event (as the pipe clients do) and counts its runs.
class WaitingWorker : public GenericThreadManager {
public:
    explicit WaitingWorker(quillonUI1::ILogger* logger, bool returnAtOnce = false)
        : GenericThreadManager(logger), returnAtOnce_(returnAtOnce) {}
    // Ends the thread while this class's members and its ThreadProcessing still exist; a run
    // outlasting them would use destroyed fields.
    ~WaitingWorker() override { TerminateThread(); }

    std::atomic<int> runs{0};
    std::atomic<bool> sawStop{false};

protected:
    void ThreadProcessing() override {
        ++runs;
        if (returnAtOnce_) {
            return;
        }
        // Becomes true only if the wait reports the stop and the request is still visible
        // afterwards.
        sawStop = WaitForStop(60000) && StopRequested();
    }

private:
    bool returnAtOnce_;
};

} // namespace

TEST(QluiGenericThreadManagerTest, StartsOnceAndTerminatesAWaitingWorkerAtOnce) {
    hosttest::RecordingLogger logger;
    WaitingWorker worker(&logger);
    EXPECT_EQ(worker.State(), 0);
    worker.TerminateThread(); // idle: nothing
    EXPECT_TRUE(worker.StartThread());
    EXPECT_FALSE(worker.StartThread());
    EXPECT_EQ(worker.State(), 1);
    const auto start = std::chrono::steady_clock::now();
    worker.TerminateThread();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(worker.isFinished());
    // The refused second start added no run.
    EXPECT_EQ(worker.runs, 1);
    EXPECT_TRUE(worker.sawStop);
    EXPECT_NE(worker.WorkerThreadId(), nullptr);
    EXPECT_EQ(worker.State(), 0);
    EXPECT_TRUE(logger.Lines().empty());

    // Terminated, it starts afresh: the earlier stop does not end the new run.
    worker.sawStop = false;
    EXPECT_TRUE(worker.StartThread());
    // Fails only if the new run has already finished, so it does not matter how far the thread has
    // got.
    EXPECT_TRUE(worker.isRunning() || !worker.isFinished());
    worker.TerminateThread();
    EXPECT_EQ(worker.runs, 2);
    EXPECT_TRUE(worker.sawStop);
}

TEST(QluiGenericThreadManagerTest, StopThreadAsksWithoutWaitingAndDeletionWaits) {
    auto worker = std::make_unique<WaitingWorker>(nullptr);
    ASSERT_TRUE(worker->StartThread());
    worker->StopThread();
    // Holds even if the worker has already returned by now.
    EXPECT_EQ(worker->State(), 2);
    EXPECT_FALSE(worker->StartThread());
    worker->StopThread(); // already asked: nothing
    EXPECT_EQ(worker->State(), 2);
    QThread* thread = worker.get();
    worker.reset(); // waits for the worker: no running thread is destroyed
    (void)thread;

    auto running = std::make_unique<WaitingWorker>(nullptr);
    ASSERT_TRUE(running->StartThread());
    // Deletion straight from state 1, with no StopThread before it.
    running.reset();
}

TEST(QluiGenericThreadManagerTest, AWorkerThatReturnedOnItsOwnStaysRunningUntilTerminated) {
    WaitingWorker worker(nullptr, true);
    ASSERT_TRUE(worker.StartThread());
    worker.wait();
    // The thread is over after wait(), yet the state follows the calls made, not the thread.
    EXPECT_EQ(worker.State(), 1);
    worker.TerminateThread();
    EXPECT_EQ(worker.State(), 0);
}
