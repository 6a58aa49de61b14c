#pragma once
// Objects that can be waited on: events and thread exit events. Waits cost nothing while nothing changes: a
// blocked wait sleeps in poll() on an eventfd of its thread, which is written only when one of the objects it
// waits on changes (in this process directly, from other processes through the event table's watcher).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct pollfd;

namespace platform {

namespace events {
class WaitRegistry;
struct WaitRecord;
} // namespace events

class Waitable {
public:
    Waitable();
    virtual ~Waitable();
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

    // True when the object is signalled now. For an auto-reset event this consumes the signal (the event is
    // reset), as a satisfied wait does; manual-reset events and exit events stay signalled.
    virtual bool TryAcquire() = 0;

    // True when signalled, without consuming anything.
    virtual bool IsSignalled() const = 0;

private:
    friend class events::WaitRegistry;
    // The waits of this process blocked on this object, kept here by the wait registry (under its lock for the
    // object) so that a wait registers and leaves without a look-up: the first in place, as an object mostly
    // has one wait at a time, any others in a list made when first needed.
    mutable events::WaitRecord* firstWait_ = nullptr;
    mutable std::unique_ptr<std::vector<events::WaitRecord*>> moreWaits_;
};

// Every object handed to a wait below must outlive that wait. All waits are thread-safe; any number of threads
// and processes may wait on one object at once. A time-out of kInfinite waits without limit.

// Waits until the object is signalled or timeoutMs (kInfinite for no limit) passes.
// Returns kWaitObject0, kWaitTimeout or kWaitFailed (null object).
uint32_t WaitForOne(Waitable* object, uint32_t timeoutMs);

// Waits until any object is signalled: returns kWaitObject0 + the lowest signalled index (only that object is
// acquired), kWaitTimeout, or kWaitFailed (empty list, more than 64 handles, a null entry).
uint32_t WaitForAny(const std::vector<Waitable*>& objects, uint32_t timeoutMs);

// Waits until all objects are signalled at once, then acquires them all: kWaitObject0, kWaitTimeout, kWaitFailed.
// For events and thread exit events the check and the acquisition are one atomic step (no other wait takes
// one of them in between); a pulse does not satisfy a wait for all.
uint32_t WaitForAll(const std::vector<Waitable*>& objects, uint32_t timeoutMs);

// The blocking primitive under every pipe, socket and printer-link call: poll() on the given descriptors that
// also returns as soon as one of the handles is signalled. Handles are checked first (a stop event wins a
// tie), then before every sleep, so a signal is never missed.
// Returns: >= 0 the index of the first acquired handle (*fdsReady untouched); kPollFdReady when a descriptor
// is ready (revents filled in as poll() does); kPollTimeout; kPollError (errno kept).
// timeoutMs < 0 waits without limit. fds may be null when nfds is 0. At most 64 handles (else kPollError with
// errno EINVAL, as for a null handle). EINTR is retried inside, with the time-out kept.
constexpr int kPollFdReady = -1;
constexpr int kPollTimeout = -2;
constexpr int kPollError = -3;
int PollWithHandles(pollfd* fds, size_t nfds, const std::vector<Waitable*>& handles, int timeoutMs);

// The largest number of handles one wait takes.
constexpr size_t kMaximumWaitObjects = 64;

// For Waitable implementations outside this module: call after the object became signalled, so that the
// waits of this process that include it re-check it at once. Thread-safe; never blocks for long.
void NotifyWaiters(const Waitable* object);

} // namespace platform
