/*
 * Builds a re-entrant lock from a plain std::mutex, an owner id and a depth count. Enter and
 * TryEnter compare the owner with the calling thread first and go to the mutex when it is another;
 * Leave counts down and unlocks at depth 0.
 */
#include "criticalsection/CriticalSection.h"

namespace criticalsection {

CriticalSection::CriticalSection() : owner_(std::thread::id()) {}

CriticalSection::~CriticalSection() = default;

void CriticalSection::Enter() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_; // only this thread can have stored its own id
        return;
    }
    mutex_.lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
}

bool CriticalSection::TryEnter() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return true;
    }
    if (!mutex_.try_lock()) {
        return false;
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
}

void CriticalSection::Leave() {
    if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        return;
    }
    if (--depth_ == 0) {
        // The owner is cleared while the mutex is still held; after the unlock this store could
        // wipe out the id of the next holder.
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }
}

} // namespace criticalsection
