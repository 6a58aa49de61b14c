#pragma once
// Objects that can be waited on: events and thread exit events. Waits cost nothing while nothing changes.
#include <cstdint>
#include <vector>

struct pollfd;

namespace platform {

class Waitable {
public:
    virtual ~Waitable() = default;

    // True when the object is signalled now. For an auto-reset event this consumes the signal (the event is
    // reset), as a satisfied wait does; manual-reset events and exit events stay signalled.
    virtual bool TryAcquire() = 0;

    // True when signalled, without consuming anything.
    virtual bool IsSignalled() const = 0;
};

// Waits until the object is signalled or timeoutMs (kInfinite for no limit) passes.
// Returns kWaitObject0, kWaitTimeout or kWaitFailed (null object).
uint32_t WaitForOne(Waitable* object, uint32_t timeoutMs);

// Waits until any object is signalled: returns kWaitObject0 + the lowest signalled index (only that object is
// acquired), kWaitTimeout, or kWaitFailed (empty list, more than 64 handles, a null entry).
uint32_t WaitForAny(const std::vector<Waitable*>& objects, uint32_t timeoutMs);

// Waits until all objects are signalled at once, then acquires them all: kWaitObject0, kWaitTimeout, kWaitFailed.
uint32_t WaitForAll(const std::vector<Waitable*>& objects, uint32_t timeoutMs);

// The blocking primitive under every pipe, socket and printer-link call: poll() on the given descriptors that
// also returns as soon as one of the handles is signalled. Handles are checked first (a stop event wins a
// tie), then before every sleep, so a signal is never missed.
// Returns: >= 0 the index of the first acquired handle (*fdsReady untouched); kPollFdReady when a descriptor
// is ready (revents filled in as poll() does); kPollTimeout; kPollError (errno kept).
constexpr int kPollFdReady = -1;
constexpr int kPollTimeout = -2;
constexpr int kPollError = -3;
int PollWithHandles(pollfd* fds, size_t nfds, const std::vector<Waitable*>& handles, int timeoutMs);

} // namespace platform
