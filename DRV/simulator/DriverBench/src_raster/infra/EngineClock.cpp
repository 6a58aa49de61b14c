/*
 * Reads seconds through one process-wide replaceable function, falling back to std::time while
 * that function is empty.
 */
#include "infra/EngineClock.h"

#include <ctime>

namespace kyvgdi {
namespace {
std::function<uint64_t()> gClock;
}

uint64_t EngineClock::now() {
    if (gClock) {
        return gClock();
    }
    return static_cast<uint64_t>(std::time(nullptr));
}

void EngineClock::set(std::function<uint64_t()> clock) {
    gClock = std::move(clock);
}

} // namespace kyvgdi
