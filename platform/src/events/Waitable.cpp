#include "platform/Waitable.h"

#include "EventImpl.h"
#include "EventTable.h"
#include "LockDomain.h"
#include "WaitRegistry.h"

#include "platform/Event.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <poll.h>
#include <vector>

namespace platform {

Waitable::Waitable() = default;

// By contract no wait includes an object that is being destroyed: its list of waits is empty.
Waitable::~Waitable() = default;

namespace {

// One object of a wait: the event behind it when it is one of ours, and the pulse sequence when the wait began.
struct Target {
    Waitable* object;
    Event::Impl* core;
    uint32_t pulseSeen;
};

// The few items of one wait, on the stack while they fit (waits are hot: a pipe read, a printer exchange),
// on the heap beyond.
template <typename T, size_t N> class WaitBuffer {
public:
    explicit WaitBuffer(size_t size) : size_(size) {
        if (size > N) {
            heap_.resize(size);
        }
    }
    WaitBuffer(const WaitBuffer&) = delete;
    WaitBuffer& operator=(const WaitBuffer&) = delete;
    T* data() { return size_ > N ? heap_.data() : inline_; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return data()[i]; }

private:
    size_t size_;
    T inline_[N];
    std::vector<T> heap_;
};

using Targets = WaitBuffer<Target, kMaximumWaitObjects>;

enum class Outcome { kAcquired, kFdReady, kTimedOut, kFailed };

// Fills targets (sized for handles) from handles; false for a null handle.
bool MakeTargets(const std::vector<Waitable*>& handles, Targets* targets) {
    for (size_t i = 0; i < handles.size(); ++i) {
        Waitable* object = handles[i];
        if (object == nullptr) {
            return false;
        }
        auto* event = dynamic_cast<Event*>(object);
        Event::Impl* core = event != nullptr ? event->Internals() : nullptr;
        (*targets)[i] = {object, core, core != nullptr ? core->PulseSequence() : 0};
    }
    return true;
}

bool TryAcquireAny(Targets& targets, size_t* index) {
    for (size_t i = 0; i < targets.size(); ++i) {
        Target& t = targets[i];
        if (t.core != nullptr ? t.core->TryAcquireForWait(t.pulseSeen) : t.object->TryAcquire()) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool TryAcquireAll(Targets& targets) {
    WaitBuffer<events::LockDomain*, kMaximumWaitObjects> domainBuffer(targets.size());
    events::LockDomain** domains = domainBuffer.data();
    size_t domainCount = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].core != nullptr) {
            domains[domainCount++] = targets[i].core->Domain();
        }
    }
    // Locks are taken in address order, so two waits for all never hold each other's.
    std::sort(domains, domains + domainCount, std::less<events::LockDomain*>());
    domainCount = static_cast<size_t>(std::unique(domains, domains + domainCount) - domains);
    size_t locked = 0;
    while (locked < domainCount && domains[locked]->Lock()) {
        ++locked;
    }
    bool all = locked == domainCount;
    for (size_t i = 0; all && i < targets.size(); ++i) {
        all = targets[i].core != nullptr ? targets[i].core->IsSignalledNoLock() : targets[i].object->IsSignalled();
    }
    if (all) {
        for (size_t i = 0; i < targets.size(); ++i) {
            Target& t = targets[i];
            if (t.core != nullptr) {
                t.core->AcquireNoLock();
            } else {
                t.object->TryAcquire();
            }
        }
    }
    while (locked > 0) {
        domains[--locked]->Unlock();
    }
    return all;
}

int64_t NowNs() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// poll() with a time-out in nanoseconds (negative: none), EINTR retried against the same deadline.
int PollUntil(pollfd* fds, size_t count, int64_t deadlineNs) {
    for (;;) {
        timespec timeout{};
        timespec* timeoutPointer = nullptr;
        if (deadlineNs >= 0) {
            int64_t left = std::max<int64_t>(0, deadlineNs - NowNs());
            timeout.tv_sec = static_cast<time_t>(left / 1000000000);
            timeout.tv_nsec = static_cast<long>(left % 1000000000);
            timeoutPointer = &timeout;
        }
        int r = ::ppoll(fds, static_cast<nfds_t>(count), timeoutPointer, nullptr);
        if (r >= 0 || errno != EINTR) {
            return r;
        }
    }
}

// The one wait loop under every wait: look at the objects, then sleep in poll() on the descriptors and this
// thread's eventfd until something changes. The wait is registered before each look, so a change after the
// look writes the eventfd and ends the poll at once.
Outcome Wait(pollfd* fds, size_t nfds, Targets& targets, bool all, int64_t timeoutMs, size_t* index) {
    const int64_t deadlineNs = timeoutMs < 0 ? -1 : NowNs() + timeoutMs * 1000000;
    auto look = [&]() { return all ? TryAcquireAll(targets) : TryAcquireAny(targets, index); };
    if (targets.size() == 0) {
        int r = PollUntil(fds, nfds, deadlineNs);
        return r < 0 ? Outcome::kFailed : r == 0 ? Outcome::kTimedOut : Outcome::kFdReady;
    }
    // A wait on handles alone usually finds one signalled (a done event): look before registering. A wait
    // that includes descriptors (a socket with its stop events) is there because the descriptor was not
    // ready, and its caller has just looked at the stop events: the registered look below is the only one.
    const bool lookedFirst = nfds == 0;
    if (lookedFirst && look()) {
        return Outcome::kAcquired;
    }
    if (timeoutMs == 0 && nfds == 0) {
        return Outcome::kTimedOut;
    }
    int eventFd = events::ThreadEventFd();
    if (eventFd < 0) {
        return !lookedFirst && look() ? Outcome::kAcquired : Outcome::kFailed;
    }

    // Everything the registered wait refers to lives here, on the stack (a wait has at most
    // kMaximumWaitObjects objects): a wait allocates nothing.
    WaitBuffer<const Waitable*, kMaximumWaitObjects> objects(targets.size());
    WaitBuffer<events::WaitRecord::Watch, kMaximumWaitObjects> watches(targets.size());
    WaitBuffer<events::EventTable*, kMaximumWaitObjects> tables(targets.size());
    size_t watchCount = 0;
    size_t tableCount = 0;
    events::WaitRecord record;
    record.eventFd = eventFd;
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        objects[i] = t.object;
        events::EventTable* table = t.core != nullptr ? t.core->Table() : nullptr;
        if (table != nullptr) {
            watches[watchCount++] = {table, t.core->ChangeSequenceWord(), 0};
            if (std::find(tables.data(), tables.data() + tableCount, table) == tables.data() + tableCount) {
                tables[tableCount++] = table;
            }
        }
    }
    record.objects = objects.data();
    record.objectCount = objects.size();
    record.watches = watches.data();
    record.watchCount = watchCount;
    size_t interested = 0;
    while (interested < tableCount && tables[interested]->AddWatchInterest()) {
        ++interested;
    }
    auto unwatch = [&]() {
        for (size_t i = 0; i < interested; ++i) {
            tables[i]->RemoveWatchInterest();
        }
    };
    if (interested < tableCount) {
        unwatch();
        if (!lookedFirst && look()) {
            return Outcome::kAcquired;
        }
        errno = EAGAIN;
        return Outcome::kFailed;
    }

    WaitBuffer<pollfd, 8> polls(nfds + 1);
    for (size_t i = 0; i < nfds; ++i) {
        polls[i] = {fds[i].fd, fds[i].events, 0};
    }
    polls[nfds] = {eventFd, POLLIN, 0};

    events::WaitRegistry& registry = events::WaitRegistry::Instance();
    registry.Add(&record);
    Outcome outcome = Outcome::kTimedOut;
    int savedErrno = 0;
    bool polled = false;
    for (;;) {
        // The eventfd is drained only once a poll saw it written: a count left over from an earlier wait of
        // this thread merely ends the first poll early, and the look that follows the drain decides.
        if (polled && polls[nfds].revents != 0) {
            events::DrainEventFd(eventFd);
        }
        if (record.watchCount != 0) {
            registry.Snapshot(&record);
        }
        if (look()) {
            outcome = Outcome::kAcquired;
            break;
        }
        if (polled && deadlineNs >= 0 && NowNs() >= deadlineNs) {
            outcome = Outcome::kTimedOut;
            break;
        }
        int r = PollUntil(polls.data(), polls.size(), deadlineNs);
        polled = true;
        if (r < 0) {
            savedErrno = errno;
            outcome = Outcome::kFailed;
            break;
        }
        bool fdReady = false;
        for (size_t i = 0; i < nfds; ++i) {
            fdReady = fdReady || polls[i].revents != 0;
        }
        if (fdReady) {
            // A handle signalled at the same moment wins.
            if (look()) {
                outcome = Outcome::kAcquired;
            } else {
                for (size_t i = 0; i < nfds; ++i) {
                    fds[i].revents = polls[i].revents;
                }
                outcome = Outcome::kFdReady;
            }
            break;
        }
    }
    registry.Remove(&record);
    unwatch();
    if (outcome == Outcome::kFailed) {
        errno = savedErrno;
    }
    return outcome;
}

int64_t WaitTimeout(uint32_t timeoutMs) {
    return timeoutMs == kInfinite ? -1 : int64_t(timeoutMs);
}

uint32_t WaitResult(Outcome outcome, size_t index) {
    switch (outcome) {
    case Outcome::kAcquired:
        return kWaitObject0 + static_cast<uint32_t>(index);
    case Outcome::kTimedOut:
        return kWaitTimeout;
    default:
        return kWaitFailed;
    }
}

uint32_t WaitObjects(const std::vector<Waitable*>& objects, bool all, uint32_t timeoutMs) {
    if (objects.empty() || objects.size() > kMaximumWaitObjects) {
        SetLastError(kErrorInvalidParameter);
        return kWaitFailed;
    }
    Targets targets(objects.size());
    if (!MakeTargets(objects, &targets)) {
        SetLastError(kErrorInvalidParameter);
        return kWaitFailed;
    }
    size_t index = 0;
    Outcome outcome = Wait(nullptr, 0, targets, all, WaitTimeout(timeoutMs), &index);
    return WaitResult(outcome, all ? 0 : index);
}

} // namespace

uint32_t WaitForOne(Waitable* object, uint32_t timeoutMs) {
    if (object == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
    }
    return WaitObjects({object}, false, timeoutMs);
}

uint32_t WaitForAny(const std::vector<Waitable*>& objects, uint32_t timeoutMs) {
    return WaitObjects(objects, false, timeoutMs);
}

uint32_t WaitForAll(const std::vector<Waitable*>& objects, uint32_t timeoutMs) {
    return WaitObjects(objects, true, timeoutMs);
}

int PollWithHandles(pollfd* fds, size_t nfds, const std::vector<Waitable*>& handles, int timeoutMs) {
    if (handles.size() > kMaximumWaitObjects) {
        errno = EINVAL;
        return kPollError;
    }
    Targets targets(handles.size());
    if (!MakeTargets(handles, &targets) || (fds == nullptr && nfds > 0)) {
        errno = EINVAL;
        return kPollError;
    }
    size_t index = 0;
    switch (Wait(fds, nfds, targets, false, timeoutMs < 0 ? -1 : timeoutMs, &index)) {
    case Outcome::kAcquired:
        return static_cast<int>(index);
    case Outcome::kFdReady:
        return kPollFdReady;
    case Outcome::kTimedOut:
        return kPollTimeout;
    default:
        return kPollError;
    }
}

void NotifyWaiters(const Waitable* object) {
    if (object != nullptr) {
        events::WaitRegistry::Instance().NotifyObject(object);
    }
}

} // namespace platform
