/*
 * Releases exchange locks at set times from one background thread. Schedule files a weak reference
 * under its due time; Run sleeps until the smallest key, takes out what is due and calls
 * ReleaseIfDue on the locks that still exist. A lock that reports a later time goes back into the
 * map. The map and the stop flag are touched only under the mutex, which is let go during the
 * releases.
 */
#include "ExchangeLockReaper.h"

#include "ExchangeLock.h"

#include "platform/DebugOutput.h"

#include <exception>
#include <vector>

namespace portmem {

ExchangeLockReaper& ExchangeLockReaper::Instance() {
    static ExchangeLockReaper reaper;
    return reaper;
}

ExchangeLockReaper::~ExchangeLockReaper() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The mutex is free again here: Run must retake it to leave its wait and see stopping_, so
    // joining under it would deadlock.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ExchangeLockReaper::Schedule(const std::weak_ptr<ExchangeLock>& lock, Clock::time_point when) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopping_) {
        return;
    }
    // Judged before the insert, while begin() is still the old earliest entry: with one due at
    // 100, a new 80 wakes the thread and 120 does not.
    const bool earliest = due_.empty() || when < due_.begin()->first;
    due_.emplace(when, lock);
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
    }
    if (earliest) {
        changed_.notify_all(); // the thread sleeps until its earliest entry: wake it only for an earlier one
    }
}

void ExchangeLockReaper::Run() {
    try {
        std::unique_lock<std::mutex> guard(mutex_);
        while (!stopping_) {
            if (due_.empty()) {
                changed_.wait(guard);
                continue;
            }
            const Clock::time_point next = due_.begin()->first;
            if (Clock::now() < next) {
                changed_.wait_until(guard, next);
                continue;
            }
            // Release outside the reaper's mutex: a lock's own mutex is taken by calls that then schedule here.
            std::vector<std::weak_ptr<ExchangeLock>> ready;
            const Clock::time_point now = Clock::now();
            while (!due_.empty() && due_.begin()->first <= now) {
                ready.push_back(due_.begin()->second);
                due_.erase(due_.begin());
            }
            guard.unlock();
            std::vector<std::pair<Clock::time_point, std::weak_ptr<ExchangeLock>>> again;
            for (const auto& weak : ready) {
                Clock::time_point later;
                if (auto lock = weak.lock(); lock && lock->ReleaseIfDue(now, &later)) {
                    again.emplace_back(later, weak);
                }
            }
            // Entries scheduled during the releases are not missed, though their notification
            // found no waiter: the loop reads stopping_ and the map afresh before it sleeps.
            guard.lock();
            for (auto& entry : again) {
                due_.emplace(entry.first, std::move(entry.second));
            }
        }
    } catch (const std::exception& e) {
        platform::OutputDebugParts("portmem: exchange lock reaper stopped: ", e.what());
    } catch (...) {
        platform::OutputDebugLine("portmem: exchange lock reaper stopped");
    }
}

} // namespace portmem
