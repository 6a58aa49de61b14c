#pragma once
// The lock that guards the state of a group of events: the event table's process-shared mutex for named
// events, one process-wide mutex for unnamed ones. A wait for all takes the locks of its events in address
// order, so that its check and its acquisition are one step.
namespace platform {
namespace events {

class LockDomain {
public:
    virtual ~LockDomain() = default;
    // False when the lock cannot be taken (a shared lock left unrecoverable); the caller then fails.
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
};

// The domain of all unnamed events of this process.
LockDomain& LocalDomain();

} // namespace events
} // namespace platform
