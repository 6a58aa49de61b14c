#include "TarnMemory.h"

#include <malloc.h>

namespace Tarn {

void LimitRetainedMemory() {
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBufferBytes));
    // A fixed trim threshold as well: free memory above it at the top of the heap goes back at once.
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargeBufferBytes));
}

void ReleaseFreeMemory() {
    ::malloc_trim(0);
}

} // namespace Tarn
