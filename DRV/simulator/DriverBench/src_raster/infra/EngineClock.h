#pragma once
// The time stamp of the job stream's header ("Ppws"): seconds since 1 January 1970. Tests and reproducible
// runs install a fixed clock.
#include <cstdint>
#include <functional>

namespace kyvgdi {

class EngineClock {
public:
    // Current seconds since the epoch (the installed clock, else the system's).
    static uint64_t now();
    // Installs a clock; an empty function restores the system clock. Not thread-safe (set before encoding).
    static void set(std::function<uint64_t()> clock);
};

} // namespace kyvgdi
