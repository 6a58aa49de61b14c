#include "StatusManager/PollTick.h"

#include <chrono>
#include <limits>

namespace quillon {

namespace {

constexpr uint32_t kGridStepsPerPeriod = 10;

} // namespace

uint32_t PollGridStepMs(uint32_t periodMs) {
    const uint32_t step = periodMs / kGridStepsPerPeriod;
    return step > 0 ? step : 1;
}

uint32_t WaitToNextPollTick(int64_t nowMicros, uint32_t periodMs) {
    if (periodMs == 0 || nowMicros < 0) {
        return periodMs;
    }
    const int64_t step = static_cast<int64_t>(PollGridStepMs(periodMs)) * 1000;
    // The first grid point past the last whole millisecond before a full period: rounded up to milliseconds,
    // the wait is then a full period at least and the wake never comes before the grid point.
    const int64_t bound = nowMicros + (static_cast<int64_t>(periodMs) - 1) * 1000;
    const int64_t tick = (bound / step + 1) * step;
    const int64_t wait = (tick - nowMicros + 999) / 1000;
    if (wait >= static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
        return periodMs; // a period so long that the grid would reach the endless wait: no grid
    }
    return static_cast<uint32_t>(wait);
}

uint32_t WaitToNextPollTick(uint32_t periodMs) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return WaitToNextPollTick(std::chrono::duration_cast<std::chrono::microseconds>(now).count(), periodMs);
}

} // namespace quillon
