#include "PipeListener/ListenerBookkeeping.h"

#include "PipeListener/IPipeListener.h"

#include <chrono>
#include <thread>

namespace quillon {

namespace {
constexpr int kLockPollMs = 10;
} // namespace

bool LockUnlessShuttingDown(std::mutex& lock, const std::atomic<int>& state, int shuttingDownState) {
    while (!lock.try_lock()) {
        if (state.load() == shuttingDownState) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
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

} // namespace quillon
