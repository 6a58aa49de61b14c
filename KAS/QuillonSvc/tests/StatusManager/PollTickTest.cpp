// The shared tick of the polling threads: the wait from any moment ends on the grid of the period, a reading a
// period for a cycle that ends early, half a period's rest at least for one that ends late.
#include "StatusManager/PollTick.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using quillon::WaitToNextPollTick;

constexpr int64_t kMs = 1000; // microseconds

TEST(QuillonPollTick, WaitEndsOnTheNextTickAtLeastHalfAPeriodAway) {
    const struct {
        const char* what;
        int64_t nowMicros;
        uint32_t periodMs;
        uint32_t waitMs;
    } kCases[] = {
        {"on a tick: the next one", 1000 * kMs, 500, 500},
        {"just after a tick: rounded up to the next", 1000 * kMs + 200, 500, 500},
        {"a cycle that ended early", 1000 * kMs + 240 * kMs, 500, 260},
        {"half a period after a tick: the one after next", 1000 * kMs + 250 * kMs, 500, 750},
        {"a cycle that ended late rests", 1000 * kMs + 400 * kMs, 500, 600},
        {"the shipped period, far from the clock's start", 86400000 * kMs + 17 * kMs, 500, 483},
        {"a one-millisecond period", 5000 * kMs + 300, 1, 1},
        {"no period: no wait", 1234 * kMs, 0, 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(WaitToNextPollTick(c.nowMicros, c.periodMs), c.waitMs) << c.what;
    }
}

TEST(QuillonPollTick, CyclesEndingApartWakeOnOneTick) {
    // Printers whose cycles end anywhere in the first half of a period after one tick all wake on the next.
    const int64_t tick = 7000 * kMs;
    for (int64_t end = tick; end < tick + 250 * kMs; end += 7 * kMs + 123) {
        const int64_t wake = end + static_cast<int64_t>(WaitToNextPollTick(end, 500)) * kMs;
        EXPECT_GE(wake, tick + 500 * kMs) << end;
        EXPECT_LT(wake, tick + 501 * kMs) << end;
    }
}

TEST(QuillonPollTick, PresentTimeWaitStaysWithinHalfAndOneAndAHalfPeriods) {
    const uint32_t wait = WaitToNextPollTick(500u);
    EXPECT_GE(wait, 250u);
    EXPECT_LE(wait, 751u);
}

} // namespace
