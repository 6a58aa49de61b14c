/*
 * Turns the real-time clock into file times, and file times into Unix seconds.
 */
#include "printerstatus/ReadTime.h"

#include <time.h>

namespace printerstatus {

uint64_t CurrentFileTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return kFileTimeUnixEpoch + static_cast<uint64_t>(now.tv_sec) * 10000000ULL +
           static_cast<uint64_t>(now.tv_nsec) / 100ULL;
}

int64_t FileTimeToUnixSeconds(uint64_t fileTime) {
    // The subtraction below is unsigned, so an earlier time would wrap to a huge value.
    if (fileTime < kFileTimeUnixEpoch) {
        return 0;
    }
    return static_cast<int64_t>((fileTime - kFileTimeUnixEpoch) / 10000000ULL);
}

} // namespace printerstatus
