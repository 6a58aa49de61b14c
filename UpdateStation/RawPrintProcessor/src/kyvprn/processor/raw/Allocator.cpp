/*
 * Serves all allocations from one heap that is shared by the whole process and guarded by one
 * recursive lock. Both public allocation calls differ only in the flags they pass to allocate,
 * which creates the heap when it is missing and counts the block; dealloc takes the count down
 * again. The heap is created without a lock of its own, so any new heap call must be made with the
 * state's lock held. The trace switch is an atomic outside that lock, so tracing works with or
 * without it.
 */
#include "kyvprn/processor/raw/Allocator.h"

#include "platform/DebugOutput.h"
#include "platform/Heap.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <atomic>
#include <mutex>

namespace kyvprn {
namespace processor {
namespace raw {
namespace {
constexpr const char* kSwitchKey = "Software\\Kyvern Duvo Printer";
constexpr const char* kSwitchValue = "KASDRVK";
constexpr size_t kTraceCharacters = 2023; // a buffer of 2024 UTF-16 characters with its terminator

// The lock has to be recursive because allocate takes it a second time while creating the heap.
struct HeapState {
    std::recursive_mutex lock;
    platform::HANDLE_HEAP heap = nullptr;
    uint32_t liveCount = 0;
    uint32_t extraReleases = 0;
};
HeapState& state() {
    static HeapState* s = new HeapState(); // lives until the process ends, as the heap itself
    return *s;
}

// 0 not read yet, 1 off, 2 on.
std::atomic<int> gTraceSwitch{0};

// A missing value or a failed read counts as off, just like a stored 0.
bool readSwitch() {
    uint32_t value = 0;
    // The 64-bit view is the registry's default view.
    const uint32_t error = platform::registry::GetDword(platform::registry::Root::LocalMachine, kSwitchKey,
                                                        kSwitchValue, &value, platform::registry::View::Default);
    return error == platform::kErrorSuccess && value != 0;
}
} // namespace

// Threads that arrive together may each read the registry, but only the first result is stored.
// The second load makes them all use that one, and it also fetches the value after a successful
// exchange, which leaves known at 0.
bool Allocator::traceEnabled() {
    int known = gTraceSwitch.load();
    if (known == 0) {
        const int read = readSwitch() ? 2 : 1;
        gTraceSwitch.compare_exchange_strong(known, read);
        known = gTraceSwitch.load();
    }
    return known == 2;
}

void Allocator::forgetTraceSwitchForTesting() {
    gTraceSwitch.store(0);
}

void Allocator::writeTrace(std::u16string line) {
    // Counted in UTF-16 units: a line of 2030 loses its last 7.
    if (line.size() > kTraceCharacters) {
        line.resize(kTraceCharacters);
    }
    platform::OutputDebugLineW(line);
}

void* Allocator::alloc(size_t size) {
    return allocate(size, platform::kHeapZeroMemory);
}

void* Allocator::allocUnfilled(size_t size) {
    return allocate(size, 0);
}

void* Allocator::allocate(size_t size, uint32_t flags) {
    HeapState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.heap == nullptr) {
        std::lock_guard<std::recursive_mutex> again(s.lock);
        if (s.heap == nullptr) {
            s.liveCount = 0;
            s.extraReleases = 0;
            // The lock above serialises every heap call, so the heap does without its own.
            s.heap = platform::HeapCreate(platform::kHeapNoSerialize, 0, 0);
            // The heap pointer stays null after a failure, so the next allocation tries to create
            // the heap again.
            if (s.heap == nullptr) {
                trace(u"create: [fail] [err: %lu]\r\n", platform::GetLastError());
                trace(u"alloc: [fail] [allocator not created]\r\n");
                return nullptr;
            }
            trace(u"create: [ALLOC] [PTR: 0x%0X]\r\n", s.heap);
        }
    }
    void* block = platform::HeapAlloc(s.heap, flags, size);
    if (block == nullptr) {
        trace(u"alloc: [fail] [allocator: 0x%0X] [ALLOC: %lu type::bytes]\r\n", s.heap, size);
        return nullptr;
    }
    // Counted only once the block exists, so a failed allocation needs no release.
    ++s.liveCount;
    trace(u"alloc: [MEM] [allocator: 0x%0X] [ALLOC: %lu type::bytes] [PTR: 0x%0X]\r\n", s.heap, size, block);
    return block;
}

void Allocator::dealloc(void* block) {
    HeapState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (block == nullptr) {
        return;
    }
    if (s.heap == nullptr) {
        trace(u"dealloc: [fail] [allocator not created]\r\n");
        return;
    }
    trace(u"dealloc: [MEM] [allocator: 0x%0X] [FREE] [PTR: 0x%0X]\r\n", s.heap, block);
    if (!platform::HeapFree(s.heap, 0, block)) {
        trace(u"dealloc: [fail] [allocator: 0x%0X] [err: %lu] [PTR: 0x%0X]\r\n", s.heap, platform::GetLastError(),
              block);
    }
    // The count goes down even if the heap refused the block. At 0 the release is counted apart,
    // because the unsigned count would otherwise wrap to 4294967295.
    if (s.liveCount > 0) {
        --s.liveCount;
    } else {
        ++s.extraReleases;
    }
}

uint32_t Allocator::liveCount() {
    HeapState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.liveCount;
}

bool Allocator::heapCreated() {
    HeapState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.heap != nullptr;
}

uint32_t Allocator::extraReleases() {
    HeapState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.extraReleases;
}

} // namespace raw
} // namespace processor
} // namespace kyvprn
