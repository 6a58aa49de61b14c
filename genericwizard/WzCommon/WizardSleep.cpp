/*
 * Pauses the calling thread, or calls an installed replacement instead, which one mutex guards for
 * use from several threads.
 */
#include "WizardSleep.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace wizard {

namespace {

std::mutex& SleeperLock() {
    static std::mutex lock;
    return lock;
}

Sleeper& Installed() {
    static Sleeper sleeper;
    return sleeper;
}

} // namespace

void Sleep(int ms) {
    Sleeper sleeper;
    {
        std::lock_guard<std::mutex> guard(SleeperLock());
        // Copied under the lock but called outside it, so a sleeper may itself call SetSleeper
        // without a deadlock.
        sleeper = Installed();
    }
    if (sleeper) {
        // A replacement receives zero and negative values too; the real sleep skips them.
        sleeper(ms);
    } else if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// Returns the previous sleeper so the caller can put it back; an empty one restores real sleeping.
Sleeper SetSleeper(Sleeper sleeper) {
    std::lock_guard<std::mutex> guard(SleeperLock());
    Sleeper previous = std::move(Installed());
    Installed() = std::move(sleeper);
    return previous;
}

} // namespace wizard
