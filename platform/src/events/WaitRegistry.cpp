/*
 * Wakes threads blocked in a wait by writing to the eventfd named in their WaitRecord. A
 * registered record is reachable by two routes: from the objects it waits on, under the object's
 * shard mutex, and from the slots and tables it watches, under namedMutex_. NotifyObject uses both
 * routes, NotifyTableChanged only the second. A notice carries no state, so a waiter has to
 * register first and look at its objects afterwards; a change that falls between a look and a
 * later registration would wake nobody.
 */
#include "WaitRegistry.h"

#include "platform/Waitable.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {
namespace events {

namespace {

struct ThreadEventFdHolder {
    int fd = -1;
    ~ThreadEventFdHolder() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

thread_local ThreadEventFdHolder threadEventFd;

} // namespace

// Made on a thread's first call and reused until the thread ends. When eventfd fails the result is
// negative, and the next call tries again.
int ThreadEventFd() {
    if (threadEventFd.fd < 0) {
        threadEventFd.fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    return threadEventFd.fd;
}

void WakeEventFd(int fd) {
    uint64_t one = 1;
    // EAGAIN means the counter is full: the poll is woken all the same.
    while (::write(fd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

// One read takes the whole counter back to zero, however many wakes were added. On a zero counter
// the non-blocking read fails with EAGAIN, which ends the loop too.
void DrainEventFd(int fd) {
    uint64_t count;
    while (::read(fd, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

WaitRegistry& WaitRegistry::Instance() {
    // Never deleted, so threads still waiting or signalling while static destructors run find it
    // intact.
    static WaitRegistry* registry = new WaitRegistry;
    return *registry;
}

namespace {

// Empty lists an index keeps before it sweeps them.
constexpr size_t kEmptyListsKept = 256;

bool Contains(const std::vector<WaitRecord*>& list, const WaitRecord* record) {
    return std::find(list.begin(), list.end(), record) != list.end();
}

// Whether record watches the slot whose change sequence is sequence.
bool Watches(const WaitRecord* record, const uint32_t* sequence) {
    for (const WaitRecord::Watch& watch : *record) {
        if (watch.sequence == sequence) {
            return true;
        }
    }
    return false;
}

} // namespace

template <typename Key> void WaitRegistry::Index<Key>::Add(Key key, WaitRecord* record) {
    std::vector<WaitRecord*>& list = lists_[key];
    if (list.empty()) {
        // Capacity tells a list that was emptied, and so counted in empty_, from one that
        // lists_[key] has just made.
        if (list.capacity() != 0) {
            --empty_;
        }
    } else if (Contains(list, record)) {
        return; // the same key twice in one wait
    }
    list.push_back(record);
}

template <typename Key> void WaitRegistry::Index<Key>::Remove(Key key, WaitRecord* record) {
    auto found = lists_.find(key);
    if (found == lists_.end()) {
        return;
    }
    std::vector<WaitRecord*>& list = found->second;
    auto it = std::find(list.begin(), list.end(), record);
    if (it == list.end()) {
        return;
    }
    *it = list.back();
    list.pop_back();
    if (!list.empty()) {
        return;
    }
    // Emptied lists stay so that the next wait on the same key reuses their memory. The 257th
    // empty one starts the sweep, which bounds what keys no longer used can hold.
    if (++empty_ <= kEmptyListsKept) {
        return;
    }
    for (auto entry = lists_.begin(); entry != lists_.end();) {
        entry = entry->second.empty() ? lists_.erase(entry) : std::next(entry);
    }
    empty_ = 0;
}

// The result points into the index, so it may be used only while namedMutex_ stays held.
template <typename Key> const std::vector<WaitRecord*>* WaitRegistry::Index<Key>::Find(Key key) const {
    auto found = lists_.find(key);
    return found != lists_.end() && !found->second.empty() ? &found->second : nullptr;
}

WaitRegistry::Shard& WaitRegistry::ShardOf(const Waitable* object) {
    const auto bits = reinterpret_cast<uintptr_t>(object);
    return shards_[((bits >> 4) ^ (bits >> 10)) % kShards];
}

// The caller holds the object's shard mutex. The first wait is kept in the object itself, so an
// allocation is needed only when a second wait joins it.
void WaitRegistry::AddTo(const Waitable* object, WaitRecord* record) {
    if (object->firstWait_ == record) {
        return; // the same object twice in one wait
    }
    if (object->firstWait_ == nullptr) {
        object->firstWait_ = record;
        return;
    }
    if (!object->moreWaits_) {
        object->moreWaits_ = std::make_unique<std::vector<WaitRecord*>>();
    } else if (Contains(*object->moreWaits_, record)) {
        return;
    }
    object->moreWaits_->push_back(record);
}

void WaitRegistry::RemoveFrom(const Waitable* object, WaitRecord* record) {
    std::vector<WaitRecord*>* more = object->moreWaits_.get();
    if (object->firstWait_ == record) {
        // The list's last one takes the first place: the first stays taken while any wait is left.
        object->firstWait_ = nullptr;
        // With A first and B, C in the list, removing A leaves C first and B in the list.
        if (more != nullptr && !more->empty()) {
            object->firstWait_ = more->back();
            more->pop_back();
        }
        return;
    }
    if (more == nullptr) {
        return;
    }
    auto it = std::find(more->begin(), more->end(), record);
    if (it != more->end()) {
        *it = more->back();
        more->pop_back();
    }
}

// Several watches may share a table: Index::Add then skips the repeats, and Index::Remove finds
// nothing the second time, so empty_ is not counted twice.
template <typename Change> void WaitRegistry::ForEachKey(WaitRecord* record, Change change) {
    if (record->watchCount == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(namedMutex_);
    for (const WaitRecord::Watch& watch : *record) {
        change(bySequence_, watch.sequence);
        change(byTable_, watch.table);
    }
}

// The shard mutexes are taken one at a time and released before namedMutex_. NotifyObject never
// holds both kinds either, so the opposite order there cannot deadlock.
void WaitRegistry::Add(WaitRecord* record) {
    for (size_t i = 0; i < record->objectCount; ++i) {
        std::lock_guard<std::mutex> lock(ShardOf(record->objects[i]).mutex);
        AddTo(record->objects[i], record);
    }
    ForEachKey(record, [record](auto& index, auto key) { index.Add(key, record); });
}

// Notifiers touch a record only under the mutexes taken here, so once this returns none of them
// still uses it. A wake already written stays in the eventfd until it is drained.
void WaitRegistry::Remove(WaitRecord* record) {
    for (size_t i = 0; i < record->objectCount; ++i) {
        std::lock_guard<std::mutex> lock(ShardOf(record->objects[i]).mutex);
        RemoveFrom(record->objects[i], record);
    }
    ForEachKey(record, [record](auto& index, auto key) { index.Remove(key, record); });
}

void WaitRegistry::Snapshot(WaitRecord* record) {
    if (record->watchCount == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(namedMutex_);
    for (WaitRecord::Watch& watch : *record) {
        watch.seen = __atomic_load_n(watch.sequence, __ATOMIC_SEQ_CST);
    }
}

void WaitRegistry::NotifyObject(const Waitable* object, const uint32_t* sequence) {
    bool anyWatching = false;
    if (sequence != nullptr) {
        std::lock_guard<std::mutex> lock(namedMutex_);
        if (const std::vector<WaitRecord*>* watching = bySequence_.Find(sequence)) {
            anyWatching = true;
            const uint32_t now = __atomic_load_n(sequence, __ATOMIC_SEQ_CST);
            for (WaitRecord* record : *watching) {
                for (WaitRecord::Watch& watch : *record) {
                    if (watch.sequence == sequence) {
                        // Marks the change as delivered: if the sequence went from 7 to 8, a later
                        // NotifyTableChanged finds 8 in both places and does not wake the record
                        // again.
                        watch.seen = now;
                    }
                }
                WakeEventFd(record->eventFd);
            }
        }
    }
    std::lock_guard<std::mutex> lock(ShardOf(object).mutex);
    // A wait that watches the slot was woken above; one registered since looks at the objects after its
    // registration, and finds the change made before this notice. (A record's watched slots do not change
    // while it is registered, and it stays registered while this shard's lock is held.)
    auto wake = [&](WaitRecord* record) {
        if (!anyWatching || !Watches(record, sequence)) {
            WakeEventFd(record->eventFd);
        }
    };
    if (object->firstWait_ == nullptr) {
        return; // no wait on it (the first place is taken while any is left)
    }
    wake(object->firstWait_);
    if (object->moreWaits_) {
        for (WaitRecord* record : *object->moreWaits_) {
            wake(record);
        }
    }
}

void WaitRegistry::NotifyTableChanged(const EventTable* table) {
    std::lock_guard<std::mutex> lock(namedMutex_);
    const std::vector<WaitRecord*>* watching = byTable_.Find(table);
    if (watching == nullptr) {
        return;
    }
    for (WaitRecord* record : *watching) {
        bool changed = false;
        for (WaitRecord::Watch& watch : *record) {
            if (watch.table != table) {
                continue;
            }
            uint32_t now = __atomic_load_n(watch.sequence, __ATOMIC_SEQ_CST);
            // Tested for inequality, not order, so a wrap from 0xFFFFFFFF to 0 still counts. A
            // step from 5 to 7 between two notices gives one wake-up.
            if (now != watch.seen) {
                watch.seen = now; // one wake-up a change
                changed = true;
            }
        }
        if (changed) {
            WakeEventFd(record->eventFd);
        }
    }
}

} // namespace events
} // namespace platform
