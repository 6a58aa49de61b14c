#pragma once
// The machine's table of named events: the memory-mapped file <root>/run/events, shared by every process.
//
// Layout (native byte order: the file never leaves this machine and lives only until the next boot):
//   header, 4096 bytes: magic "KYVE", version, header size, slot count and size, holder count and size,
//     the generation word (a futex: incremented by every Set and Pulse), the high-water marks of slots and
//     holders, and at offset 64 the process-shared robust mutex that guards everything below.
//   slots, kSlotCount x kSlotSize: in use, manual reset, the four state words (see EventImpl.h), the number of
//     holder records, the name's hash, length and UTF-8 bytes.
//   holders, kHolderCount x kHolderSize: slot + 1 (0 = free), pid, the process's start time (clock ticks after
//     boot, so a reused pid is not taken for the dead holder), and the handles that process has open.
// The file appears complete or not at all: it is built under a temporary name and linked into place.
//
// One EventTable object a table file and process, shared by that process's events. Thread-safe.
#include "LockDomain.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
namespace events {

class EventTable : public LockDomain {
public:
    static constexpr uint32_t kMagic = 0x4556594B; // "KYVE" read as a little-endian word
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kHeaderSize = 4096;
    static constexpr uint32_t kSlotCount = 4096;
    static constexpr uint32_t kSlotSize = 1024;
    static constexpr uint32_t kHolderCount = 16384;
    static constexpr uint32_t kHolderSize = 32;
    // 260 UTF-16 units take at most 780 bytes of UTF-8 (3 a unit; a surrogate pair is 4 bytes for 2 units).
    static constexpr uint32_t kMaxNameBytes = 780;
    static constexpr uint64_t FileSize() {
        return uint64_t(kHeaderSize) + uint64_t(kSlotCount) * kSlotSize + uint64_t(kHolderCount) * kHolderSize;
    }

    // The table of the current machine root (RunFolder()/events), created when absent. Null with *error:
    // kErrorInvalidHandle when it cannot be created or mapped, kErrorInvalidData when the file is not an event
    // table of this layout; the reason is logged.
    static std::shared_ptr<EventTable> ForCurrentRoot(uint32_t* error);

    ~EventTable() override;
    EventTable(const EventTable&) = delete;
    EventTable& operator=(const EventTable&) = delete;

    bool Lock() override;
    void Unlock() override;

    // Finds the event named name, or (create) makes it with manualReset and initialState; this process becomes
    // a holder. Dead holders are swept first. False with *error: kErrorFileNotFound (absent, !create),
    // kErrorNoSystemResources (no free slot or holder record), kErrorInvalidHandle (the lock is unusable).
    bool OpenSlot(const std::string& name, bool create, bool manualReset, bool initialState, uint32_t* slot,
                  bool* existed, bool* slotManualReset, uint32_t* error);
    // Drops one handle of this process on slot; frees the slot when no holder is left.
    void CloseSlot(uint32_t slot);

    // The four state words of a slot this process holds.
    uint32_t* StateWords(uint32_t slot);

    // After a change of state: wakes the watchers of every process.
    void BumpGeneration();

    // Waits of this process that watch slots of this table. While there is at least one, the watcher thread
    // sleeps on the generation word and hands changes to the wait registry. False when the watcher thread
    // cannot be started.
    bool AddWatchInterest();
    void RemoveWatchInterest();

    const std::string& Path() const { return path_; }

private:
    EventTable(std::string path, int fd, uint8_t* base);
    static std::shared_ptr<EventTable> OpenFile(const std::string& path, uint32_t* error);

    uint32_t* Word(uint64_t offset) const;
    uint64_t SlotOffset(uint32_t slot) const;
    uint64_t HolderOffset(uint32_t holder) const;
    void SweepDeadHoldersNoLock();
    void RemoveHolderNoLock(uint32_t holder);
    void FreeSlotNoLock(uint32_t slot);
    void RepairNoLock();
    void WatcherMain();

    std::string path_;
    int fd_ = -1;
    uint8_t* base_ = nullptr;

    std::mutex watchMutex_;
    std::condition_variable watchCondition_;
    int watchInterest_ = 0;
    bool stopWatcher_ = false;
    std::thread watcher_;
};

} // namespace events
} // namespace platform
