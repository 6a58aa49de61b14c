#pragma once
// The state of one event and the operations on it, common to unnamed events (state in this object) and named
// ones (state in a slot of the shared event table). The state is four 32-bit words, read and written with
// atomic operations so that waits may look at them without the lock:
//   signalled       1 while set
//   change sequence incremented by every Set and Pulse; the table's watcher wakes the waits whose events
//                   changed since they last looked
//   pulse sequence  incremented by every Pulse; a wait that started before a pulse is released by it
//   pulse ticket    1 after a pulse of an auto-reset event until one waiter takes it
#include "platform/Event.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
namespace events {
class EventTable;
class LockDomain;
} // namespace events

class Event::Impl {
public:
    // An unnamed event.
    Impl(bool manualReset, bool initialState);
    // A named event on a slot of table that this process already holds (the destructor releases it).
    Impl(std::shared_ptr<events::EventTable> table, uint32_t slot, std::string name, bool manualReset);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool Set();
    bool Reset();
    bool Pulse();
    bool IsSignalled() const;

    // Acquires the event for a wait that started when the pulse sequence was pulseSeen: signalled, or pulsed
    // since (a manual event), or pulsed since with the ticket still there (an auto-reset event).
    bool TryAcquireForWait(uint32_t pulseSeen);
    uint32_t PulseSequence() const;
    const uint32_t* ChangeSequenceWord() const { return words_ + kChangeSequence; }

    // With Domain() locked: whether a wait for all may take the event (signalled only), and taking it.
    events::LockDomain* Domain() const { return domain_; }
    bool IsSignalledNoLock() const;
    void AcquireNoLock();

    // The table of a named event, null for an unnamed one.
    events::EventTable* Table() const { return table_.get(); }

    const std::string& Name() const { return name_; }
    bool IsManualReset() const { return manualReset_; }

    // The public object, for waking the waits of this process that include it.
    const Waitable* owner = nullptr;

private:
    enum Word { kSignalled = 0, kChangeSequence = 1, kPulseSequence = 2, kPulseTicket = 3, kWordCount = 4 };
    void Notify();

    std::shared_ptr<events::EventTable> table_;
    uint32_t slot_ = 0;
    std::string name_;
    bool manualReset_ = false;
    uint32_t localWords_[kWordCount] = {};
    uint32_t* words_ = localWords_;
    events::LockDomain* domain_ = nullptr;
};

} // namespace platform
