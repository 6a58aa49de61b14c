/*
 * Waits for the printer's session by repeating the transport's own reserve.
 */
#include "ConnectionIo.h"

#include "Clock.h"

#include <chrono>
#include <thread>

namespace kyvio {

namespace {
// Pause between two reservation attempts.
constexpr int kReserveRetryMs = 250;
} // namespace

int ConnectionIo::reserveWait(uint16_t sessionId, int timeout, bool force) {
    const uint64_t start = nowMs();
    const uint64_t limit = force ? 0 : static_cast<uint64_t>(timeout < 0 ? 0 : timeout);
    while (true) {
        const int result = reserve(sessionId, force);
        // Time is tested after an attempt, so at least one is made and the last may fall past the
        // limit: a timeout of 600 tries at about 0, 250, 500 and 750 ms.
        if (result != kResultBusy || nowMs() - start >= limit) {
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kReserveRetryMs));
    }
}

} // namespace kyvio
