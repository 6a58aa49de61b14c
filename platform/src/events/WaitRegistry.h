#pragma once
// The waits of this process that are asleep, and how they are woken. Each blocked wait polls an eventfd of
// its thread (one per thread, so one wake-up can never be taken by another thread's poll). A change of an
// object wakes the waits that include it: directly for a change made in this process, through the table's
// watcher for named events changed by other processes (the watcher compares each watched slot's change
// sequence with what the wait last saw). Thread-safe.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {
class Waitable;

namespace events {
class EventTable;

struct WaitRecord {
    int eventFd = -1;
    const Waitable* const* objects = nullptr;
    size_t objectCount = 0;
    struct Watch {
        EventTable* table;
        const uint32_t* sequence; // the slot's change sequence
        uint32_t seen;
    };
    // The watched slots, in memory of the wait's own (on its stack while they fit): registering a wait
    // allocates nothing.
    Watch* watches = nullptr;
    size_t watchCount = 0;
    Watch* begin() const { return watches; }
    Watch* end() const { return watches + watchCount; }
};

class WaitRegistry {
public:
    // The one registry of the process (never destroyed, so waits during static destruction still work).
    static WaitRegistry& Instance();

    void Add(WaitRecord* record);
    void Remove(WaitRecord* record);
    // Records the current change sequence of every watched slot; called before each look at the objects.
    void Snapshot(WaitRecord* record);

    // Wakes the waits that include object or, for a named event (sequence: its slot's change sequence),
    // another handle of the same event; the change counts as seen, so the watcher does not wake them again.
    void NotifyObject(const Waitable* object, const uint32_t* sequence = nullptr);
    // Wakes the waits whose watched slots of table changed since their snapshot.
    void NotifyTableChanged(const EventTable* table);

private:
    // The waits by a key (a slot's change sequence, a table), so that a change looks only at the waits it
    // concerns. A key's list is kept when it empties (the same objects are waited on again and again, and
    // keeping it spares an allocation a wait); empty lists are swept once they are many.
    template <typename Key> class Index {
    public:
        void Add(Key key, WaitRecord* record);
        void Remove(Key key, WaitRecord* record);
        const std::vector<WaitRecord*>* Find(Key key) const;

    private:
        std::unordered_map<Key, std::vector<WaitRecord*>> lists_;
        size_t empty_ = 0;
    };

    // The waits on an object are kept in the object itself, under the lock of the object's shard: a wait
    // registers and leaves touching little more than the object it has just looked at, which matters most to
    // the many threads that wake once a period, after their memory has gone cold. The shards spread the locks,
    // so that those threads, waking at one moment on different objects, do not wait for each other. The named
    // events' indexes and every wait's watches share one lock.
    static constexpr size_t kShards = 32;
    struct alignas(64) Shard { // a cache line of its own: neighbouring shards are locked by different threads
        std::mutex mutex;
    };
    static void AddTo(const Waitable* object, WaitRecord* record);
    static void RemoveFrom(const Waitable* object, WaitRecord* record);
    Shard& ShardOf(const Waitable* object);
    // Applies change(index, key) for each named key of the record (its watched slots' sequences and tables),
    // under the named events' lock.
    template <typename Change> void ForEachKey(WaitRecord* record, Change change);

    Shard shards_[kShards];
    std::mutex namedMutex_;
    Index<const uint32_t*> bySequence_;
    Index<const EventTable*> byTable_;
};

// The calling thread's eventfd (made on first use, closed when the thread ends); -1 with errno on failure.
int ThreadEventFd();
void WakeEventFd(int fd);
void DrainEventFd(int fd);

} // namespace events
} // namespace platform
