/*
 * Carries out the operations of an event on its state words, which lie in the object itself or in
 * a slot of the shared table. Changes are made under the event's lock domain; Set and Pulse then
 * call Notify without the lock, which wakes this process's waits and, through the table's
 * generation, the watchers of other processes. TryAcquireForWait is where a wait takes the event.
 */
#include "EventImpl.h"

#include "EventTable.h"
#include "LockDomain.h"
#include "WaitRegistry.h"

#include <mutex>
#include <utility>

namespace platform {

namespace events {

namespace {

class ProcessLocalDomain : public LockDomain {
public:
    bool Lock() override {
        mutex_.lock();
        return true;
    }
    void Unlock() override { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

uint32_t Load(const uint32_t* word) {
    return __atomic_load_n(word, __ATOMIC_SEQ_CST);
}
void Store(uint32_t* word, uint32_t value) {
    __atomic_store_n(word, value, __ATOMIC_SEQ_CST);
}

} // namespace

// One lock for all unnamed events of the process, so locking it once covers any number of them.
LockDomain& LocalDomain() {
    static LockDomain* domain = new ProcessLocalDomain; // alive to the end of the process
    return *domain;
}

} // namespace events

using events::Load;
using events::Store;

Event::Impl::Impl(bool manualReset, bool initialState) : manualReset_(manualReset), domain_(&events::LocalDomain()) {
    localWords_[kSignalled] = initialState ? 1 : 0;
}

Event::Impl::Impl(std::shared_ptr<events::EventTable> table, uint32_t slot, std::string name, bool manualReset)
    : table_(std::move(table)), slot_(slot), name_(std::move(name)), manualReset_(manualReset) {
    words_ = table_->StateWords(slot_);
    domain_ = table_.get();
}

Event::Impl::~Impl() {
    // Runs before the member table_ is released, so the mapping is still there.
    if (table_) {
        table_->CloseSlot(slot_);
    }
}

void Event::Impl::Notify() {
    events::WaitRegistry::Instance().NotifyObject(owner, table_ ? ChangeSequenceWord() : nullptr);
    if (table_) {
        table_->BumpGeneration();
    }
}

bool Event::Impl::Set() {
    if (!domain_->Lock()) {
        return false;
    }
    Store(words_ + kSignalled, 1);
    // Load and Store are separate steps; the lock keeps two increments from becoming one. Coming
    // after the state, the new number shows up only once the event has been set.
    Store(words_ + kChangeSequence, Load(words_ + kChangeSequence) + 1);
    domain_->Unlock();
    Notify();
    return true;
}

bool Event::Impl::Reset() {
    if (!domain_->Lock()) {
        return false;
    }
    // No Notify follows: clearing the event can't release a wait.
    Store(words_ + kSignalled, 0);
    domain_->Unlock();
    return true;
}

bool Event::Impl::Pulse() {
    if (!domain_->Lock()) {
        return false;
    }
    Store(words_ + kSignalled, 0);
    if (!manualReset_) {
        // A flag, not a count: two pulses before a waiter comes release one waiter.
        Store(words_ + kPulseTicket, 1);
    }
    Store(words_ + kPulseSequence, Load(words_ + kPulseSequence) + 1);
    Store(words_ + kChangeSequence, Load(words_ + kChangeSequence) + 1);
    domain_->Unlock();
    Notify();
    return true;
}

bool Event::Impl::IsSignalled() const {
    return Load(words_ + kSignalled) != 0;
}

uint32_t Event::Impl::PulseSequence() const {
    return Load(words_ + kPulseSequence);
}

bool Event::Impl::TryAcquireForWait(uint32_t pulseSeen) {
    bool pulsed = Load(words_ + kPulseSequence) != pulseSeen;
    if (!pulsed && Load(words_ + kSignalled) == 0) {
        return false; // the common case of a re-check, without the lock
    }
    if (!domain_->Lock()) {
        return false;
    }
    bool acquired = false;
    // Checked again, since another waiter may have taken the event before the lock was held. If
    // two waits on an auto-reset event both saw pulse 4 and a pulse makes it 5, the first takes
    // the ticket and the second finds 0 and gets false.
    if (Load(words_ + kSignalled) != 0) {
        if (!manualReset_) {
            Store(words_ + kSignalled, 0);
        }
        acquired = true;
    } else if (Load(words_ + kPulseSequence) != pulseSeen) {
        if (manualReset_) {
            acquired = true;
        } else if (Load(words_ + kPulseTicket) != 0) {
            Store(words_ + kPulseTicket, 0);
            acquired = true;
        }
    }
    domain_->Unlock();
    return acquired;
}

bool Event::Impl::IsSignalledNoLock() const {
    return Load(words_ + kSignalled) != 0;
}

void Event::Impl::AcquireNoLock() {
    if (!manualReset_) {
        Store(words_ + kSignalled, 0);
    }
}

} // namespace platform
