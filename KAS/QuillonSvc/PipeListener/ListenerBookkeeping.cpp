#include "PipeListener/ListenerBookkeeping.h"

#include "PipeListener/IPipeListener.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quillon {

namespace {
// The lock is mostly held for a moment (a listener entered or removed): the first tries come soon after each
// other, then the pause grows to the 10 ms of a wait for a destructor.
constexpr auto kFirstLockPause = std::chrono::microseconds(50);
constexpr auto kLongestLockPause = std::chrono::microseconds(10000);
// How long the clean-up worker gathers finished listeners once woken: well within the 50 ms in which a
// finished connection is released.
constexpr auto kGatherPause = std::chrono::milliseconds(10);
} // namespace

bool LockUnlessShuttingDown(std::mutex& lock, const std::atomic<int>& state, int shuttingDownState) {
    auto pause = kFirstLockPause;
    while (!lock.try_lock()) {
        if (state.load() == shuttingDownState) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestLockPause);
    }
    if (state.load() == shuttingDownState) {
        lock.unlock();
        return false;
    }
    return true;
}

void DeleteListeners(std::vector<IPipeListener*>& listeners) {
    for (IPipeListener* listener : listeners) {
        delete listener;
    }
    listeners.clear();
}

void DeleteFinishedListeners(std::mutex& lock, std::vector<IPipeListener*>& finished) {
    std::vector<IPipeListener*> done;
    {
        std::lock_guard<std::mutex> guard(lock);
        done.swap(finished);
    }
    DeleteListeners(done);
}

ListenerReaper::ListenerReaper(std::mutex& lock, std::vector<IPipeListener*>& finished)
    : lock_(lock), finished_(finished) {}

ListenerReaper::~ListenerReaper() {
    Stop();
}

bool ListenerReaper::Start() {
    std::lock_guard<std::mutex> guard(wakeLock_);
    if (started_) {
        return false;
    }
    stopping_ = false;
    started_ = thread_.Start([this] { Run(); });
    return started_;
}

void ListenerReaper::Wake() {
    {
        std::lock_guard<std::mutex> guard(wakeLock_);
        if (pending_) {
            return; // a clean-up is coming: it takes this listener too
        }
        pending_ = true;
    }
    wake_.notify_one();
}

void ListenerReaper::Stop() {
    {
        std::lock_guard<std::mutex> guard(wakeLock_);
        stopping_ = true;
        started_ = false;
    }
    wake_.notify_one();
    thread_.Join();
}

void ListenerReaper::Run() {
    std::unique_lock<std::mutex> guard(wakeLock_);
    for (;;) {
        wake_.wait(guard, [this] { return pending_ || stopping_; });
        // The listeners that finish meanwhile go in the same clean-up: under a stream of connections the
        // worker wakes once a pause rather than once a connection.
        wake_.wait_for(guard, kGatherPause, [this] { return stopping_; });
        if (stopping_) {
            return;
        }
        pending_ = false;
        // The server's lock is never taken while the wake lock is held: `Wake` may be called under it.
        guard.unlock();
        DeleteFinishedListeners(lock_, finished_);
        guard.lock();
    }
}

} // namespace quillon
