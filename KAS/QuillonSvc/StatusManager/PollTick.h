#pragma once
// The polling threads' shared grid: every printer's rest after its cycle is the polling period, lengthened to
// the next point of one fine grid on the steady clock, so that printers whose cycles end close together wake
// together. An idle service then wakes only on the grid's points (within a millisecond after each), ten a
// period however many printers it watches, instead of once for each of them at its own time, and no printer
// is read sooner than a whole period after the end of its last cycle.
#include <cstdint>

namespace quillon {

// The grid's step for a `periodMs` period: a tenth of it, at least 1 ms.
uint32_t PollGridStepMs(uint32_t periodMs);

// The rest, in milliseconds, from `nowMicros` (steady clock, the end of a cycle) to the first point of the
// period's grid that is a whole period away or more: at least `periodMs`, less than `periodMs` plus the grid
// step, and the wake comes on the grid point or within a millisecond after it. A period of 0 waits 0.
uint32_t WaitToNextPollTick(int64_t nowMicros, uint32_t periodMs);

// The same from the steady clock's present time.
uint32_t WaitToNextPollTick(uint32_t periodMs);

} // namespace quillon
