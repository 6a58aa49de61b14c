#include "Thread/GenericThreadManager.h"

#include "TestSupport.h"
#include "Thread/ThreadPriority.h"
#include "platform/Event.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <unistd.h>
#include <fstream>
#include <thread>
#include <sstream>

using quillon::GenericThreadManager;

namespace {

constexpr const char* kTimeoutWarning = "[WARNING] [GenericThreadManager] [Terminate Thread] [thread timeout elapsed] "
                                        "{quillon::GenericThreadManager::TerminateThread}";

// A worker that waits for its stop event, or, when held, for its release as well; it records what it saw.
class Worker : public GenericThreadManager {
public:
    explicit Worker(quillon::ILogger* logger) : GenericThreadManager(logger) {}
    ~Worker() override {
        TerminateThread(5000);
        JoinThread();
    }

    void ThreadProcessing() override {
        runs++;
        stopSeenAtEntry = IsStopRequested();
        entered->Set();
        platform::WaitForOne(GetStopEvent(), platform::kInfinite);
        if (hold) {
            platform::WaitForOne(release.get(), platform::kInfinite);
        }
        finished++;
    }

    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
    std::atomic<bool> stopSeenAtEntry{false};
    bool hold = false;
    std::unique_ptr<platform::Event> entered = platform::Event::CreateUnnamed(false, false);
    std::unique_ptr<platform::Event> release = platform::Event::CreateUnnamed(true, false);
};

// The nice value of a thread of this process (field 19 of its stat line).
int NiceOf(uint32_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19 && fields >> field; ++i) {
    }
    return std::stoi(field);
}

} // namespace

TEST(QuillonSvcGenericThreadManager, StartsOnceStopsWithinTheTimeOutAndStartsAgainWithTheEventSet) {
    quillontest::CapturingLogger logger;
    Worker worker(&logger);
    EXPECT_EQ(worker.GetThreadState(), GenericThreadManager::kStateIdle);
    ASSERT_EQ(worker.StartThread(quillon::THREAD_PRIORITY_BELOW_NORMAL), 1);
    ASSERT_EQ(platform::WaitForOne(worker.entered.get(), 5000), platform::kWaitObject0);
    EXPECT_EQ(worker.StartThread(quillon::THREAD_PRIORITY_NORMAL), 0); // the first thread stays
    EXPECT_EQ(worker.GetThreadState(), GenericThreadManager::kStateRunning);
    EXPECT_EQ(NiceOf(worker.GetThreadId()), std::min(NiceOf(static_cast<uint32_t>(::getpid())) + 5, 19));
    EXPECT_FALSE(worker.stopSeenAtEntry);

    worker.TerminateThread(5000);
    EXPECT_EQ(worker.GetThreadState(), GenericThreadManager::kStateIdle);
    EXPECT_EQ(worker.finished, 1);
    EXPECT_TRUE(logger.Messages().empty());

    // The stop event is never reset: a new thread finds it set at once.
    ASSERT_EQ(worker.StartThread(quillon::THREAD_PRIORITY_NORMAL), 1);
    ASSERT_EQ(platform::WaitForOne(worker.entered.get(), 5000), platform::kWaitObject0);
    EXPECT_TRUE(worker.stopSeenAtEntry);
    worker.TerminateThread(5000);
    EXPECT_EQ(worker.runs, 2);
    EXPECT_EQ(worker.finished, 2);
}

TEST(QuillonSvcGenericThreadManager, StopThreadOnlyAsks) {
    Worker worker(nullptr);
    worker.StopThread(); // idle: nothing happens
    EXPECT_FALSE(worker.IsStopRequested());
    ASSERT_EQ(worker.StartThread(quillon::THREAD_PRIORITY_NORMAL), 1);
    worker.StopThread();
    EXPECT_EQ(worker.GetThreadState(), GenericThreadManager::kStateStopRequested);
    EXPECT_TRUE(worker.IsStopRequested());
    ASSERT_EQ(platform::WaitForOne(worker.GetThreadExitEvent(), 5000), platform::kWaitObject0);
    // A stopped-but-not-joined thread is still joined by TerminateThread.
    worker.TerminateThread(1000);
    EXPECT_EQ(worker.GetThreadState(), GenericThreadManager::kStateIdle);
    EXPECT_EQ(worker.StartThread(quillon::THREAD_PRIORITY_NORMAL), 1);
}

TEST(QuillonSvcGenericThreadManager, ThreadPastItsTimeOutStaysOwnedUntilJoined) {
    quillontest::CapturingLogger logger;
    Worker worker(&logger);
    worker.hold = true;
    ASSERT_EQ(worker.StartThread(quillon::THREAD_PRIORITY_NORMAL), 1);
    ASSERT_EQ(platform::WaitForOne(worker.entered.get(), 5000), platform::kWaitObject0);

    worker.TerminateThread(50);
    EXPECT_EQ(logger.Messages(), std::vector<std::string>{kTimeoutWarning});
    EXPECT_EQ(worker.GetThreadState(), GenericThreadManager::kStateStopRequested);
    EXPECT_EQ(worker.StartThread(quillon::THREAD_PRIORITY_NORMAL), 0); // still there
    EXPECT_EQ(worker.finished, 0);

    worker.release->Set();
    worker.TerminateThread(5000); // now it ends within the time-out
    EXPECT_EQ(worker.GetThreadState(), GenericThreadManager::kStateIdle);
    EXPECT_EQ(worker.finished, 1);
}

// A worker whose thread, once started, touches only what outlives the manager (it copies what it needs first):
// the base's destructor must wait for a thread that is still stopping instead of leaving it running.
class BaseOnlyWorker : public GenericThreadManager {
public:
    BaseOnlyWorker(quillon::ILogger* logger, platform::Event* entered, platform::Event* release,
                   platform::Event* destroying, std::atomic<bool>* done)
        : GenericThreadManager(logger), entered_(entered), release_(release), destroying_(destroying), done_(done) {}
    ~BaseOnlyWorker() override {
        if (destroying_ != nullptr) {
            destroying_->Set();
        }
    }
    void ThreadProcessing() override {
        platform::Event* release = release_;
        std::atomic<bool>* done = done_;
        entered_->Set();
        platform::WaitForOne(release, platform::kInfinite);
        done->store(true);
    }

private:
    platform::Event* entered_;
    platform::Event* release_;
    platform::Event* destroying_;
    std::atomic<bool>* done_;
};

TEST(QuillonSvcGenericThreadManager, DestructionNeverLeavesTheThreadBehind) {
    // Never started: nothing to wait for, the event is closed.
    { BaseOnlyWorker idle(nullptr, nullptr, nullptr, nullptr, nullptr); }

    std::unique_ptr<platform::Event> entered = platform::Event::CreateUnnamed(true, false);
    std::unique_ptr<platform::Event> release = platform::Event::CreateUnnamed(true, false);
    std::unique_ptr<platform::Event> destroying = platform::Event::CreateUnnamed(true, false);
    std::atomic<bool> done{false};
    quillontest::CapturingLogger logger;
    auto worker = std::make_unique<BaseOnlyWorker>(&logger, entered.get(), release.get(), destroying.get(), &done);
    ASSERT_EQ(worker->StartThread(quillon::THREAD_PRIORITY_NORMAL), 1);
    ASSERT_EQ(platform::WaitForOne(entered.get(), 5000), platform::kWaitObject0);
    worker->TerminateThread(20); // gives up; the thread stays owned
    EXPECT_EQ(worker->GetThreadState(), GenericThreadManager::kStateStopRequested);
    // The thread may end only once destruction has begun; the destructor must wait for it.
    std::thread releaser([&] {
        platform::WaitForOne(destroying.get(), 10000);
        release->Set();
    });
    worker.reset();
    EXPECT_TRUE(done);
    releaser.join();
}
