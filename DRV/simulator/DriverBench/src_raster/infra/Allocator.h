#pragma once
// The engine's private heap: every page-sized buffer (page bits, panel stores, card buffers, flattened command
// lists) comes from here. Blocks are zero-filled (or filled as asked, or left as they are for a caller that
// writes every byte itself). Like a system heap it keeps memory it was given back and serves later blocks from
// it. The engine runs on one thread per document; the counters are
// atomic only so that a benchmark or test may read them from elsewhere.
#include <cstddef>
#include <cstdint>

namespace kyvgdi {

class Allocator {
public:
    // Zero-filled block of size bytes (a block of 0 bytes is a valid, distinct pointer), or null when the heap
    // cannot give it (the failure is traced). The caller releases it with desalloc.
    static void* alloc(size_t size);
    // The same, every byte set to fill instead of zero (one pass over a reused block).
    static void* alloc(size_t size, uint8_t fill);
    // The same, not filled: for a block whose every byte the caller writes before it reads any (a reused block
    // holds what its last user left there).
    static void* allocUnfilled(size_t size);
    // Releases a block of alloc. Null is ignored.
    static void desalloc(void* pointer);
    // Prepares the heap; idempotent. Always true here (the process heap backs it).
    static bool create();

    // Live blocks (+1 per allocation, -1 per release).
    static long liveBlocks();
    // Bytes in live blocks, and the highest value since the last resetPeak.
    static uint64_t liveBytes();
    static uint64_t peakBytes();
    static void resetPeak();
    // Test hook: allocations that would take the live bytes above limit fail (0 = no limit).
    static void setLimit(uint64_t limit);
};

} // namespace kyvgdi
