#pragma once
// The polling threads' shared tick: every printer's poll falls on one grid of the polling period on the
// steady clock, so that an idle service wakes once a period for all its printers instead of once for each of
// them at its own time.
#include <cstdint>

namespace quillon {

// The wait, in milliseconds, from `nowMicros` (steady clock) to the next tick of a `periodMs` grid that is at
// least half a period away: a cycle that ended soon after its tick waits for the next one (a reading a
// period), a cycle that ran late still rests half a period before the next reading. A period of 0 waits 0.
uint32_t WaitToNextPollTick(int64_t nowMicros, uint32_t periodMs);

// The same from the steady clock's present time.
uint32_t WaitToNextPollTick(uint32_t periodMs);

} // namespace quillon
