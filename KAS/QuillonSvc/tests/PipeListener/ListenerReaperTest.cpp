// The clean-up worker of a pipe server: finished listeners are deleted on its own thread as soon as it is
// woken, Stop waits for a deletion in progress, and what is queued after Stop is left to the owner.
#include "PipeListener/IPipeListener.h"
#include "PipeListener/ListenerBookkeeping.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using quillontest::WaitUntil;

namespace {

// A listener that only reports its deletion (and on which thread it happened); it may hold its deletion
// until released, to stand for a listener whose thread is still ending.
class DeletionProbe : public quillon::IPipeListener {
public:
    DeletionProbe(std::atomic<int>* deleted, std::thread::id* deletedOn = nullptr,
                  std::shared_future<void> release = {})
        : deleted_(deleted), deletedOn_(deletedOn), release_(std::move(release)) {}
    ~DeletionProbe() override {
        if (release_.valid()) {
            release_.wait();
        }
        if (deletedOn_ != nullptr) {
            *deletedOn_ = std::this_thread::get_id();
        }
        ++*deleted_;
    }
    int Start() override { return 1; }
    void Stop() override {}
    void Terminate() override {}
    int Write(const void*, int, int* written) override { return *written = 0; }
    int Read(void*, int, int* read) override { return *read = 0; }
    int GetClientType() const override { return 0; }
    uint32_t GetClientProcessId() const override { return 0; }
    uint32_t GetClientUserId() const override { return quillon::kNoClientUser; }

private:
    std::atomic<int>* deleted_;
    std::thread::id* deletedOn_;
    std::shared_future<void> release_;
};

struct ReaperFixture {
    std::mutex lock;
    std::vector<quillon::IPipeListener*> finished;
    std::atomic<int> deleted{0};

    void Queue(quillon::IPipeListener* listener, quillon::ListenerReaper& reaper) {
        std::lock_guard<std::mutex> guard(lock);
        finished.push_back(listener);
        // Woken under the server's lock, as the owners do from their disconnection callbacks.
        reaper.Wake();
    }
};

TEST(QuillonListenerReaper, DeletesQueuedListenersOnItsOwnThreadOnceWoken) {
    ReaperFixture fixture;
    quillon::ListenerReaper reaper(fixture.lock, fixture.finished);
    ASSERT_TRUE(reaper.Start());
    EXPECT_FALSE(reaper.Start());

    std::thread::id deletedOn;
    fixture.Queue(new DeletionProbe(&fixture.deleted, &deletedOn), reaper);
    EXPECT_TRUE(WaitUntil([&] { return fixture.deleted.load() == 1; }, 2000));
    EXPECT_NE(deletedOn, std::this_thread::get_id());

    // A burst of listeners, queued together and one by one, is released in full.
    {
        std::lock_guard<std::mutex> guard(fixture.lock);
        for (int i = 0; i < 5; ++i) {
            fixture.finished.push_back(new DeletionProbe(&fixture.deleted));
        }
    }
    reaper.Wake();
    for (int i = 0; i < 5; ++i) {
        fixture.Queue(new DeletionProbe(&fixture.deleted), reaper);
    }
    EXPECT_TRUE(WaitUntil([&] { return fixture.deleted.load() == 11; }, 2000));
    std::lock_guard<std::mutex> guard(fixture.lock);
    EXPECT_TRUE(fixture.finished.empty());
}

TEST(QuillonListenerReaper, StopWaitsForADeletionInProgressAndLeavesLaterOnesToTheOwner) {
    ReaperFixture fixture;
    std::promise<void> release;
    {
        quillon::ListenerReaper reaper(fixture.lock, fixture.finished);
        ASSERT_TRUE(reaper.Start());
        fixture.Queue(new DeletionProbe(&fixture.deleted, nullptr, release.get_future().share()), reaper);
        // The deletion has begun once the list was taken.
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::lock_guard<std::mutex> guard(fixture.lock);
                return fixture.finished.empty();
            },
            2000));
        auto stopped = std::async(std::launch::async, [&] { reaper.Stop(); });
        EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        release.set_value();
        EXPECT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(fixture.deleted.load(), 1);

        // After Stop nothing is deleted any more, woken or not; the destructor stops again harmlessly.
        fixture.Queue(new DeletionProbe(&fixture.deleted), reaper);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(fixture.deleted.load(), 1);
    ASSERT_EQ(fixture.finished.size(), 1u);
    quillon::DeleteListeners(fixture.finished);
    EXPECT_EQ(fixture.deleted.load(), 2);
}

} // namespace
