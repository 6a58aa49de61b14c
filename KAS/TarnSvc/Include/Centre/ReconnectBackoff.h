#pragma once
// The pauses between the attempts of a client to reach a centre pipe that is not there. The first pause after
// a lost or failed connection is the configured delay, so a centre that starts late is met soon; each further
// failure in a row doubles it, up to kLongestPauseMs (or the configured delay, when that is longer). A
// connection that was made starts the sequence again.
//
// A value type for one thread: the owner's worker keeps it, nothing locks it.
#include <cstdint>

namespace Tarn {

class ReconnectBackoff {
public:
    // Half a minute: an idle service costs little, and a centre that comes back is still met soon.
    static constexpr uint32_t kLongestPauseMs = 30000;

    explicit ReconnectBackoff(uint32_t firstPauseMs = 2000) : first_(firstPauseMs), next_(firstPauseMs) {}

    // The pause to make now; the one after it is twice as long (within the bound).
    uint32_t NextPause() {
        const uint32_t pause = next_;
        const uint32_t longest = first_ > kLongestPauseMs ? first_ : kLongestPauseMs;
        next_ = next_ >= longest / 2 ? longest : next_ * 2;
        return pause;
    }
    // A connection was made: the next failure pauses for the configured delay again.
    void Reset() { next_ = first_; }

private:
    uint32_t first_;
    uint32_t next_;
};

} // namespace Tarn
