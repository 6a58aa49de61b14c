/*
 * Keeps one fixed deadline for a whole call, so several waits in a row share the time-out instead
 * of each starting it anew.
 */
#include "WaitContext.h"

#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <algorithm>

namespace portmem {

// deadline_ reads infinite_, so infinite_ must stay declared before it.
WaitContext::WaitContext(uint32_t timeoutMs, std::vector<platform::Waitable*> handles)
    : timeoutMs_(timeoutMs), infinite_(timeoutMs == platform::kInfinite),
      deadline_(Clock::now() + std::chrono::milliseconds(infinite_ ? 0 : timeoutMs)), handles_(std::move(handles)) {}

int WaitContext::RemainingMs() const {
    if (infinite_) {
        return -1;
    }
    const auto left = deadline_ - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    // With 0.2 ms left this gives 1, not a 0 that would make poll spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<int64_t>(ms, INT32_MAX));
}

int WaitContext::RemainingMs(int capMs) const {
    const int left = RemainingMs();
    return left < 0 ? capMs : std::min(left, capMs);
}

bool WaitContext::Expired() const {
    return !infinite_ && Clock::now() >= deadline_;
}

bool WaitContext::Stopped() const {
    // In order, as a wait tests them; no system call for the common case of nothing signalled.
    for (platform::Waitable* handle : handles_) {
        // Acquiring may use up the signal, so a true result must be acted on.
        if (handle->TryAcquire()) {
            return true;
        }
    }
    return false;
}

} // namespace portmem
