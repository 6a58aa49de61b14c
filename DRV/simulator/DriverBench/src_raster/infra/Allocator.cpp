#include "infra/Allocator.h"

#include "infra/Trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace kyvgdi {
namespace {
// Each block carries its size and its capacity in front of it, so that the live and peak byte counts stay
// exact and a released block can serve a later one.
constexpr size_t kHeader = 16;

// Like a growable system heap, the private heap keeps what it has taken from the system: a released page-sized
// block waits for the next allocation it can hold (a face allocates the same sizes as the one before), so the
// system does not map and fault in fresh pages for every face. Blocks from kReusedSize up are kept, at most
// kKeptBytes of them; a kept block serves a request of at least half its capacity.
constexpr size_t kReusedSize = 256 * 1024;
constexpr size_t kKeptBytes = 128u * 1024 * 1024;

struct FreeBlocks {
    std::mutex lock;
    std::vector<unsigned char*> blocks; // raw blocks, header first
    size_t bytes = 0;
};
FreeBlocks& freeBlocks() {
    static FreeBlocks* blocks = new FreeBlocks(); // never torn down, as the heap itself
    return *blocks;
}

size_t capacityOf(const unsigned char* raw) {
    size_t capacity = 0;
    std::memcpy(&capacity, raw + sizeof(size_t), sizeof(capacity));
    return capacity;
}

// A kept block that holds size bytes (the smallest that does), filled with fill (none: left as it is), or null.
constexpr int kUnfilled = -1;
unsigned char* takeKept(size_t size, int fill) {
    FreeBlocks& kept = freeBlocks();
    unsigned char* raw = nullptr;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        size_t best = kept.blocks.size();
        for (size_t i = 0; i < kept.blocks.size(); ++i) {
            const size_t capacity = capacityOf(kept.blocks[i]);
            if (capacity >= size && capacity / 2 <= size &&
                (best == kept.blocks.size() || capacity < capacityOf(kept.blocks[best]))) {
                best = i;
            }
        }
        if (best == kept.blocks.size()) {
            return nullptr;
        }
        raw = kept.blocks[best];
        kept.blocks.erase(kept.blocks.begin() + long(best));
        kept.bytes -= capacityOf(raw);
    }
    if (fill != kUnfilled) {
        std::memset(raw + kHeader, fill, size);
    }
    return raw;
}

// Keeps a released block for reuse when it is large and there is room; false: the caller frees it.
bool keep(unsigned char* raw) {
    const size_t capacity = capacityOf(raw);
    if (capacity < kReusedSize) {
        return false;
    }
    FreeBlocks& kept = freeBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.bytes + capacity > kKeptBytes) {
        return false;
    }
    kept.blocks.push_back(raw);
    kept.bytes += capacity;
    return true;
}
std::atomic<long> gLiveBlocks{0};
std::atomic<uint64_t> gLiveBytes{0};
std::atomic<uint64_t> gPeakBytes{0};
std::atomic<uint64_t> gLimit{0};

void* allocate(size_t size, int fill) {
    if (size > SIZE_MAX - kHeader) {
        trace("[KYVERN UNIDRIVER][Allocator::alloc] ERROR - HeapCreate failed\r\n");
        return nullptr;
    }
    const uint64_t limit = gLimit.load();
    if (limit != 0 && gLiveBytes.load() + size > limit) {
        return nullptr;
    }
    auto* raw = size >= kReusedSize ? takeKept(size, fill) : nullptr;
    if (raw == nullptr) {
        raw = static_cast<unsigned char*>(fill == kUnfilled ? std::malloc(size + kHeader)
                                                            : std::calloc(1, size + kHeader));
        if (raw == nullptr) {
            return nullptr;
        }
        std::memcpy(raw + sizeof(size_t), &size, sizeof(size));
        if (fill > 0) {
            std::memset(raw + kHeader, fill, size);
        }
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
} // namespace

bool Allocator::create() {
    return true;
}

void* Allocator::alloc(size_t size) {
    return allocate(size, 0);
}

void* Allocator::alloc(size_t size, uint8_t fill) {
    return allocate(size, fill);
}

void* Allocator::allocUnfilled(size_t size) {
    return allocate(size, kUnfilled);
}

void Allocator::desalloc(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto* raw = static_cast<unsigned char*>(pointer) - kHeader;
    size_t size = 0;
    std::memcpy(&size, raw, sizeof(size));
    trace("[KYVERN UNIDRIVER MEM] FREE - \t PTR: %lx (HEAP:%lx)\r\n", pointer, 1);
    if (!keep(raw)) {
        std::free(raw);
    }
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
