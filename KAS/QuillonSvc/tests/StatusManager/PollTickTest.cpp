// The shared grid of the polling threads: the rest after a cycle is a whole period at least and less than a
// period and one grid step, however long the cycle took, and it ends on a point of the grid, so that printers
// whose cycles end close together wake together.
#include "StatusManager/PollTick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace {

using quillon::PollGridStepMs;
using quillon::WaitToNextPollTick;

constexpr int64_t kMs = 1000; // microseconds

// The moment a thread that ended its cycle at `end` wakes.
int64_t WakeAfter(int64_t end, uint32_t periodMs) {
    return end + static_cast<int64_t>(WaitToNextPollTick(end, periodMs)) * kMs;
}

TEST(QuillonPollTick, RestIsAPeriodLengthenedToTheNextGridPoint) {
    const struct {
        const char* what;
        int64_t nowMicros;
        uint32_t periodMs;
        uint32_t waitMs;
    } kCases[] = {
        {"on a grid point: a period exactly", 1000 * kMs, 500, 500},
        {"just after a grid point: a period, the wake just after the point", 1000 * kMs + 200, 500, 500},
        {"just before a grid point: rounded up past it", 1000 * kMs - 200, 500, 501},
        {"inside a step: to the step's end", 1000 * kMs + 20 * kMs, 500, 530},
        {"a millisecond after a grid point: the longest rest", 1001 * kMs, 500, 549},
        {"a cycle that ended late rests a period, not to the next period's tick", 1300 * kMs, 500, 500},
        {"the shipped period, far from the clock's start", 86400000 * kMs + 17 * kMs, 500, 533},
        {"a period below ten steps of a millisecond", 100 * kMs + 300, 7, 7},
        {"a one-millisecond period", 5000 * kMs + 300, 1, 1},
        {"no period: no wait", 1234 * kMs, 0, 0},
        {"a clock before its start: the period", -5, 500, 500},
        {"a period whose grid would reach the endless wait: the period", 1 * kMs, 0xFFFFFFF0u, 0xFFFFFFF0u},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(WaitToNextPollTick(c.nowMicros, c.periodMs), c.waitMs) << c.what;
    }
    EXPECT_EQ(PollGridStepMs(500), 50u);
    EXPECT_EQ(PollGridStepMs(7), 1u);
    EXPECT_EQ(PollGridStepMs(0), 1u);
}

TEST(QuillonPollTick, EveryRestLiesInAPeriodAndLessThanOneStepMore) {
    for (uint32_t period : {1u, 7u, 30u, 100u, 500u, 1234u, 60000u}) {
        const int64_t step = static_cast<int64_t>(PollGridStepMs(period)) * kMs;
        // Every microsecond offset class that matters: several steps' worth of moments at an odd stride.
        for (int64_t now = 3600000 * kMs; now < 3600000 * kMs + 3 * step + 2 * kMs; now += 37) {
            const uint32_t wait = WaitToNextPollTick(now, period);
            ASSERT_GE(wait, period) << "period " << period << " at " << now;
            ASSERT_LT(wait, period + PollGridStepMs(period)) << "period " << period << " at " << now;
            const int64_t sinceGridPoint = WakeAfter(now, period) % step;
            ASSERT_LT(sinceGridPoint, 1 * kMs) << "period " << period << " at " << now
                                               << ": the wake is on a grid point or within a millisecond after";
        }
    }
}

TEST(QuillonPollTick, ACycleLongerThanHalfThePeriodIsReadEveryCyclePlusAPeriod) {
    constexpr uint32_t kPeriod = 500;
    const int64_t step = static_cast<int64_t>(PollGridStepMs(kPeriod)) * kMs;
    for (int64_t cycle : {int64_t{260} * kMs, int64_t{300} * kMs + 123, int64_t{499} * kMs, int64_t{1100} * kMs}) {
        int64_t reading = 7777 * kMs + 321; // any start, off the grid
        for (int n = 0; n < 40; ++n) {
            const int64_t next = WakeAfter(reading + cycle, kPeriod);
            ASSERT_GE(next - reading, cycle + kPeriod * kMs) << "cycle " << cycle << ", reading " << n;
            ASSERT_LT(next - reading, cycle + kPeriod * kMs + step) << "cycle " << cycle << ", reading " << n;
            reading = next;
        }
    }
}

TEST(QuillonPollTick, CyclesEndingWithinOneStepWakeOnOneGridPoint) {
    // Cycles that end from a millisecond after one grid point up to a millisecond after the next all wake on
    // the grid point a period and a step after the first.
    const int64_t gridPoint = 7000 * kMs;
    for (int64_t end = gridPoint + 1 * kMs; end < gridPoint + 51 * kMs; end += 3 * kMs + 123) {
        const int64_t wake = WakeAfter(end, 500);
        EXPECT_GE(wake, gridPoint + 550 * kMs) << end;
        EXPECT_LT(wake, gridPoint + 551 * kMs) << end;
    }
}

TEST(QuillonPollTick, AnIdleCentreWakesOnTheGridHoweverManyPrintersItWatches) {
    // A hundred printers started at scattered moments, each idle cycle a few milliseconds long: within a
    // period their wakes come in at most the period's ten grid points, not in a hundred moments of their own.
    constexpr uint32_t kPeriod = 500;
    const int64_t step = static_cast<int64_t>(PollGridStepMs(kPeriod)) * kMs;
    uint32_t seed = 12345;
    auto next = [&seed](int64_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int64_t>(seed >> 8) % below;
    };
    std::vector<int64_t> wakes(100);
    for (int64_t& wake : wakes) {
        wake = 10000 * kMs + next(kPeriod * kMs);
    }
    const int64_t windowStart = 20000 * kMs;
    std::set<int64_t> wakeMillisecondsInWindow;
    size_t wakesInWindow = 0;
    for (int64_t& wake : wakes) {
        while (wake < windowStart + kPeriod * kMs) {
            if (wake >= windowStart) {
                wakeMillisecondsInWindow.insert(wake / kMs);
                ++wakesInWindow;
            }
            wake = WakeAfter(wake + next(3 * kMs), kPeriod);
        }
    }
    EXPECT_GE(wakesInWindow, 80u) << "nearly every printer wakes once a period and a step";
    EXPECT_LE(wakeMillisecondsInWindow.size(), static_cast<size_t>(kPeriod * kMs / step));
}

TEST(QuillonPollTick, PresentTimeWaitIsAPeriodAndLessThanOneStepMore) {
    const uint32_t wait = WaitToNextPollTick(500u);
    EXPECT_GE(wait, 500u);
    EXPECT_LT(wait, 550u);
}

} // namespace
