#include "StatusManager/PollTick.h"

#include <chrono>

namespace quillon {

uint32_t WaitToNextPollTick(int64_t nowMicros, uint32_t periodMs) {
    if (periodMs == 0 || nowMicros < 0) {
        return periodMs;
    }
    const int64_t period = static_cast<int64_t>(periodMs) * 1000;
    const int64_t earliest = nowMicros + period / 2;
    const int64_t tick = (earliest / period + 1) * period;
    // Rounded up: the wake comes at the tick or within a millisecond after it, never before.
    return static_cast<uint32_t>((tick - nowMicros + 999) / 1000);
}

uint32_t WaitToNextPollTick(uint32_t periodMs) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return WaitToNextPollTick(std::chrono::duration_cast<std::chrono::microseconds>(now).count(), periodMs);
}

} // namespace quillon
