#pragma once
// The library's clock: milliseconds of the monotonic clock.
#include <chrono>
#include <cstdint>

namespace kyvio {

inline uint64_t nowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace kyvio
