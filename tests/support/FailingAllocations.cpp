// The operator new of the test programs that link kyvtestfailingnew, steered by FailingAllocations.
#include "FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations that still succeed on this thread before they fail; negative: none fails.
thread_local long tSucceeding = -1;
thread_local bool tOnlyOne = false; // only the first failing one fails, the later ones succeed
thread_local long tFailed = 0;
// The same for every thread but the exempt ones, counted together.
std::atomic<long> gOtherSucceeding{-1};
std::atomic<bool> gOtherOnlyOne{false};
std::atomic<long> gOtherFailed{0};
thread_local bool tExempt = false;

// Takes one from the shared count: with 2 left, two calls go 2 to 1 to 0 and succeed, the next
// finds 0 and fails. A negative count is left untouched.
bool OtherThreadFails() noexcept {
    long left = gOtherSucceeding.load();
    // A failed exchange reloads left, so the check against 0 runs again on the fresh value; a
    // blind decrement could turn 0 into -1, which means that none fails.
    while (left > 0 && !gOtherSucceeding.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 0) {
        return false;
    }
    ++gOtherFailed;
    if (gOtherOnlyOne.load()) {
        long zero = 0;
        // Switches failing off only while the count is still 0, so a value stored meanwhile is
        // kept.
        gOtherSucceeding.compare_exchange_strong(zero, -1);
    }
    return true;
}

void* Allocate(std::size_t size) noexcept {
    // A failure here returns before the thread's own count is looked at: it neither uses up
    // tSucceeding nor adds to tFailed.
    if (!tExempt && OtherThreadFails()) {
        return nullptr;
    }
    if (tSucceeding == 0) {
        ++tFailed;
        if (tOnlyOne) {
            tSucceeding = -1;
        }
        return nullptr;
    }
    if (tSucceeding > 0) {
        --tSucceeding;
    }
    // malloc(0) may return null, which would read as a failed allocation.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    void* block = Allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace kyvtest {

FailingAllocations::FailingAllocations(long succeeding, bool onlyOne) {
    tFailed = 0;
    tOnlyOne = onlyOne;
    tSucceeding = succeeding;
}

FailingAllocations::~FailingAllocations() {
    End();
}

// Leaves tFailed as it is, so the destructor can call this again; the next constructor on the
// thread resets it.
long FailingAllocations::End() {
    tSucceeding = -1;
    return tFailed;
}

long FailingAllocations::Failed() const {
    return tFailed;
}

FailingOtherAllocations::FailingOtherAllocations(long succeeding, bool onlyOne) {
    gOtherFailed = 0;
    gOtherOnlyOne = onlyOne;
    // Stored last: other threads can start failing from here on, and the counter and mode must be
    // set by then.
    gOtherSucceeding = succeeding;
}

FailingOtherAllocations::~FailingOtherAllocations() {
    End();
}

long FailingOtherAllocations::End() {
    gOtherSucceeding = -1;
    return gOtherFailed.load();
}

void ExemptThisThreadFromOtherFailures() {
    tExempt = true;
}

} // namespace kyvtest
