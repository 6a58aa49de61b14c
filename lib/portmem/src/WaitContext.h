#pragma once
// The bounds of one blocking call: its deadline and the handles that end it at once (the caller's stop events
// and the link's own abort event).
#include <chrono>
#include <cstdint>
#include <vector>

namespace platform {
class Waitable;
}

namespace portmem {

class WaitContext {
public:
    using Clock = std::chrono::steady_clock;

    // timeoutMs from now; 0xFFFFFFFF waits without limit. handles must outlive the context.
    WaitContext(uint32_t timeoutMs, std::vector<platform::Waitable*> handles);

    // Milliseconds left for a poll(): -1 without limit, 0 once the deadline has passed (rounded up, so a
    // poll never returns just before the deadline).
    int RemainingMs() const;
    // The same, but at most capMs.
    int RemainingMs(int capMs) const;
    bool Expired() const;
    uint32_t TimeoutMs() const { return timeoutMs_; }

    const std::vector<platform::Waitable*>& Handles() const { return handles_; }

    // True (after acquiring it, as a satisfied wait does) when one of the handles is signalled now.
    bool Stopped() const;

private:
    uint32_t timeoutMs_;
    bool infinite_;
    Clock::time_point deadline_;
    std::vector<platform::Waitable*> handles_;
};

} // namespace portmem
