#include "TarnMemory.h"

#include <malloc.h>

namespace Tarn {

namespace {
constexpr int kHeapsForAllThreads = 4;
} // namespace

void LimitRetainedMemory() {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBufferBytes));
    // A fixed trim threshold as well: free memory above it at the top of the heap goes back at once.
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargeBufferBytes));
    // A few heaps for all the serving threads: by default every thread that allocates while the others hold
    // theirs may get a heap of its own, up to eight a core, and a heap keeps what its threads freed.
    ::mallopt(M_ARENA_MAX, kHeapsForAllThreads);
}

void ReleaseFreeMemory() {
    ::malloc_trim(0);
}

} // namespace Tarn
