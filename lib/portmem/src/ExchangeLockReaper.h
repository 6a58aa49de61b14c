#pragma once
// Releases exchange locks whose handle made no call within the hold bound. One per process; its thread starts
// with the first scheduled release and is stopped and joined when the library is unloaded.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace portmem {

class ExchangeLock;

class ExchangeLockReaper {
public:
    using Clock = std::chrono::steady_clock;

    static ExchangeLockReaper& Instance();
    ~ExchangeLockReaper();

    // Asks for lock->ReleaseIfDue at the given time. The lock may go away before: it is held weakly.
    // Thread-safe, never blocks for long.
    void Schedule(const std::weak_ptr<ExchangeLock>& lock, Clock::time_point when);

private:
    ExchangeLockReaper() = default;
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, std::weak_ptr<ExchangeLock>> due_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace portmem
