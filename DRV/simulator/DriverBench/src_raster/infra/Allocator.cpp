#include "infra/Allocator.h"

#include "infra/Trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kyvgdi {
namespace {
// Each block carries its size in front of it, so that the live and peak byte counts stay exact.
constexpr size_t kHeader = 16;
std::atomic<long> gLiveBlocks{0};
std::atomic<uint64_t> gLiveBytes{0};
std::atomic<uint64_t> gPeakBytes{0};
std::atomic<uint64_t> gLimit{0};
} // namespace

bool Allocator::create() {
    return true;
}

void* Allocator::alloc(size_t size) {
    if (size > SIZE_MAX - kHeader) {
        trace("[KYVERN UNIDRIVER][Allocator::alloc] ERROR - HeapCreate failed\r\n");
        return nullptr;
    }
    const uint64_t limit = gLimit.load();
    if (limit != 0 && gLiveBytes.load() + size > limit) {
        return nullptr;
    }
    auto* raw = static_cast<unsigned char*>(std::calloc(1, size + kHeader));
    if (raw == nullptr) {
        return nullptr;
    }
    std::memcpy(raw, &size, sizeof(size));
    ++gLiveBlocks;
    const uint64_t live = gLiveBytes.fetch_add(size) + size;
    uint64_t peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    void* block = raw + kHeader;
    trace("[KYVERN UNIDRIVER MEM] ALLOCATOR MEM - ALLOC: %d bytes\tPTR: %lx (HEAP:%lx)\r\n", size, block, 1);
    return block;
}

void Allocator::desalloc(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto* raw = static_cast<unsigned char*>(pointer) - kHeader;
    size_t size = 0;
    std::memcpy(&size, raw, sizeof(size));
    trace("[KYVERN UNIDRIVER MEM] FREE - \t PTR: %lx (HEAP:%lx)\r\n", pointer, 1);
    std::free(raw);
    --gLiveBlocks;
    gLiveBytes.fetch_sub(size);
}

long Allocator::liveBlocks() {
    return gLiveBlocks.load();
}
uint64_t Allocator::liveBytes() {
    return gLiveBytes.load();
}
uint64_t Allocator::peakBytes() {
    return gPeakBytes.load();
}
void Allocator::resetPeak() {
    gPeakBytes.store(gLiveBytes.load());
}
void Allocator::setLimit(uint64_t limit) {
    gLimit.store(limit);
}

} // namespace kyvgdi
