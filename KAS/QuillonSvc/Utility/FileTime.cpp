/*
 * Converts the system's real-time clock to file time: one second after the 1970 epoch gives
 * 116444736010000000.
 */
#include "Utility/FileTime.h"

#include <ctime>

namespace utility {

uint64_t GetCurrentFileTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return kFileTimeUnixEpoch + static_cast<uint64_t>(now.tv_sec) * 10000000ULL +
           static_cast<uint64_t>(now.tv_nsec) / 100ULL;
}

} // namespace utility
