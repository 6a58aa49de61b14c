/*
 * Keeps named events in a memory-mapped file that the processes of one machine root share: a
 * header with a mutex, then slots with names and states, then holder records that tell which
 * process has which slot open. ForCurrentRoot finds or maps the table, OpenSlot and CloseSlot
 * count the handles, and a slot is freed when its last record goes. Methods ending in NoLock need
 * the caller to hold the table's lock. Set and Pulse raise the generation word, on which the
 * watcher thread of an interested process sleeps. Records of dead processes are swept at the next
 * open.
 */
#include "EventTable.h"

#include "WaitRegistry.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <map>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace events {

namespace {

// Header fields (byte offsets).
constexpr uint64_t kMagicOffset = 0;
// Programs that share the file must agree on these offsets. OpenFile compares the version and the
// sizes, not the offsets themselves, so a changed layout needs a new version.
constexpr uint64_t kVersionOffset = 4;
constexpr uint64_t kHeaderSizeOffset = 8;
constexpr uint64_t kSlotCountOffset = 12;
constexpr uint64_t kSlotSizeOffset = 16;
constexpr uint64_t kHolderCountOffset = 20;
constexpr uint64_t kHolderSizeOffset = 24;
constexpr uint64_t kGenerationOffset = 32;
constexpr uint64_t kSlotHighWaterOffset = 36;
constexpr uint64_t kHolderHighWaterOffset = 40;
constexpr uint64_t kMutexOffset = 64;
constexpr uint64_t kMutexSpace = 64;
constexpr uint64_t kHeaderFieldsSize = 44; // what a reader checks before mapping

// Slot fields.
constexpr uint64_t kSlotInUse = 0;
constexpr uint64_t kSlotManualReset = 4;
constexpr uint64_t kSlotStateWords = 8; // four words, see EventImpl.h
constexpr uint64_t kSlotHolderRecords = 24;
constexpr uint64_t kSlotNameHash = 28;
constexpr uint64_t kSlotNameLength = 32;
constexpr uint64_t kSlotName = 36;

// Holder fields.
constexpr uint64_t kHolderSlotPlusOne = 0;
constexpr uint64_t kHolderPid = 4;
constexpr uint64_t kHolderStartLow = 8;
constexpr uint64_t kHolderStartHigh = 12;
// How many handles the process has open on the slot; one record serves them all.
constexpr uint64_t kHolderHandles = 16;

static_assert(sizeof(pthread_mutex_t) <= kMutexSpace, "the shared mutex must fit its space in the header");
static_assert(kMutexOffset + kMutexSpace <= EventTable::kHeaderSize, "header fields overlap the slots");
static_assert(kSlotName + EventTable::kMaxNameBytes <= EventTable::kSlotSize, "a name must fit its slot");

uint32_t Load(const uint32_t* word) {
    return __atomic_load_n(word, __ATOMIC_SEQ_CST);
}
void Store(uint32_t* word, uint32_t value) {
    __atomic_store_n(word, value, __ATOMIC_SEQ_CST);
}

// A quick filter for the search in OpenSlot, which still compares length and bytes, as two names
// can share a hash. The product wraps at 32 bits.
uint32_t HashName(const std::string& name) {
    uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : name) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

uint32_t ReadWordAt(const uint8_t* bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof(value)); // native order: the file is this machine's
    return value;
}

// What /proc says of a process: 1 alive (start time filled in), 0 gone or a zombie, -1 cannot tell.
int ProcessStartTime(pid_t pid, uint64_t* start) {
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ESRCH ? 0 : -1;
    }
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof(buffer) - 1);
    // Saved because close may change errno.
    int readError = errno;
    ::close(fd);
    if (n <= 0) {
        return n < 0 && readError == ESRCH ? 0 : -1;
    }
    buffer[n] = '\0';
    // "pid (comm) state ppid ...": comm may hold anything, so fields are counted from the last ')'.
    const char* p = std::strrchr(buffer, ')');
    if (p == nullptr) {
        return -1;
    }
    ++p;
    // Field 3 is the state, field 22 the start time.
    int field = 2;
    // Counting starts at 2, the command name, so the first word behind the last ) is field 3: for
    // 12 (a b) S 1 that is S. A text that ends before field 22 gives -1.
    while (*p != '\0') {
        while (*p == ' ') {
            ++p;
        }
        ++field;
        if (field == 3 && (*p == 'Z' || *p == 'X' || *p == 'x')) {
            return 0;
        }
        if (field == 22) {
            *start = std::strtoull(p, nullptr, 10);
            return 1;
        }
        while (*p != '\0' && *p != ' ') {
            ++p;
        }
    }
    return -1;
}

// This process: its pid and start time, found once and again in the child of a fork (the table is opened
// and closed at every event handle's open and close: no call to the kernel for what cannot change).
std::atomic<pid_t> gSelfPid{0};
std::atomic<uint64_t> gSelfStart{0};

// Runs in the child after a fork, where the copied pid would be the parent's.
void ForgetSelfIdentity() {
    gSelfPid.store(0);
}

std::pair<pid_t, uint64_t> SelfIdentity() {
    static const bool forkWatched = pthread_atfork(nullptr, nullptr, &ForgetSelfIdentity) == 0;
    (void)forkWatched;
    pid_t pid = gSelfPid.load(std::memory_order_acquire);
    if (pid != 0) {
        // Relaxed is enough: the pid is stored after the start time with release and read with
        // acquire, so a pid seen here comes with its start time.
        return {pid, gSelfStart.load(std::memory_order_relaxed)};
    }
    // Threads that get here at once find the same figures.
    pid = ::getpid();
    uint64_t start = 0;
    ProcessStartTime(pid, &start);
    gSelfStart.store(start, std::memory_order_relaxed);
    gSelfPid.store(pid, std::memory_order_release);
    return {pid, start};
}

// A pid alone doesn't identify a process, since the system uses numbers again: a record with pid
// 500 and start 1000 is dead once /proc shows pid 500 with start 9000. Where /proc gives no
// answer, signal 0 tests for existence, and EPERM also means that the process is there.
bool HolderAlive(pid_t pid, uint64_t start, const std::pair<pid_t, uint64_t>& self) {
    if (pid == self.first) {
        return start == self.second;
    }
    if (pid <= 0) {
        return false;
    }
    uint64_t actual = 0;
    int state = ProcessStartTime(pid, &actual);
    if (state == 0) {
        return false;
    }
    if (state < 0) {
        return ::kill(pid, 0) == 0 || errno == EPERM;
    }
    return actual == start;
}

// For FUTEX_WAIT the kernel sleeps only if the word still holds value; for FUTEX_WAKE, value is
// the number of waiters to wake. The null timeout means no limit.
int Futex(uint32_t* word, int op, uint32_t value) {
    // Shared (not FUTEX_PRIVATE): the word is in a file mapping that other processes share.
    return static_cast<int>(::syscall(SYS_futex, word, op, value, nullptr, nullptr, 0));
}

std::string ErrnoText() {
    return std::strerror(errno);
}

// Builds a complete table under a temporary name and links it into place; the loser of a race finds the
// winner's file there (EEXIST) and uses it. False with *error when the file cannot be made.
bool CreateTableFile(const std::string& path, uint32_t* error) {
    static std::atomic<unsigned> counter{0};
    // Pid and counter keep two processes, or two threads of one, from using the same temporary
    // name; O_EXCL refuses a file that is already there.
    std::string temp = path + ".init." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0) {
        OutputDebugLine("events: cannot create the event table \"" + temp + "\": " + ErrnoText());
        *error = kErrorInvalidHandle;
        return false;
    }
    ShareMachineFile(fd);
    bool ok = false;
    void* map = MAP_FAILED;
    // Growing the new file fills it with zeros, which stand for free slots, free records,
    // high-water marks of 0 and a generation of 0, so only the header fields below need writing.
    if (::ftruncate(fd, static_cast<off_t>(EventTable::FileSize())) != 0) {
        OutputDebugLine("events: cannot size the event table \"" + temp + "\": " + ErrnoText());
    } else if ((map = ::mmap(nullptr, EventTable::FileSize(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) ==
               MAP_FAILED) {
        OutputDebugLine("events: cannot map the event table \"" + temp + "\": " + ErrnoText());
    } else {
        uint8_t* base = static_cast<uint8_t*>(map);
        auto put = [base](uint64_t offset, uint32_t value) { std::memcpy(base + offset, &value, sizeof(value)); };
        put(kVersionOffset, EventTable::kVersion);
        put(kHeaderSizeOffset, EventTable::kHeaderSize);
        put(kSlotCountOffset, EventTable::kSlotCount);
        put(kSlotSizeOffset, EventTable::kSlotSize);
        put(kHolderCountOffset, EventTable::kHolderCount);
        put(kHolderSizeOffset, EventTable::kHolderSize);
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        // Shared, because several processes lock the same mutex; robust, so that the death of its
        // owner is reported to the next one as EOWNERDEAD instead of blocking it for good.
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        // The mutex is a native object of this machine's C library, built in place in the shared header.
        int r = pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(base + kMutexOffset), &attributes);
        pthread_mutexattr_destroy(&attributes);
        if (r != 0) {
            OutputDebugLine("events: cannot make the event table's lock: " + std::string(std::strerror(r)));
        } else {
            // Written last, after the lock has been made: OpenFile takes a file without it for no
            // event table.
            put(kMagicOffset, EventTable::kMagic);
            ok = true;
        }
        ::munmap(map, EventTable::FileSize());
    }
    // Unlike rename, link doesn't replace an existing file, so a table already in use stays in
    // place.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        OutputDebugLine("events: cannot put the event table in place at \"" + path + "\": " + ErrnoText());
        ok = false;
    }
    ::unlink(temp.c_str());
    ::close(fd);
    if (!ok) {
        *error = kErrorInvalidHandle;
    }
    return ok;
}

} // namespace

std::shared_ptr<EventTable> EventTable::ForCurrentRoot(uint32_t* error) {
    // Left alive to the end of the process: tables closing during static destruction still find them.
    static std::mutex* mutex = new std::mutex;
    // Weak pointers: the map doesn't keep a table open, so it is unmapped when its last user goes.
    // While one is alive, a call for the same path gets that same object and with it the one
    // mapping and watcher.
    static auto* tables = new std::map<std::string, std::weak_ptr<EventTable>>;
    std::string path = MachineRoot() + "/run/events";
    // Held until the new table is in the map, so two threads can't both open the same file.
    std::lock_guard<std::mutex> lock(*mutex);
    auto it = tables->find(path);
    if (it != tables->end()) {
        if (std::shared_ptr<EventTable> table = it->second.lock()) {
            return table;
        }
    }
    std::string reason;
    if (!PrepareMachineRoot(&reason)) {
        // A user outside the machine's group may not enter the root: refused, as the designed platform
        // refuses an event its security does not grant.
        *error = errno == EACCES || errno == EPERM ? kErrorAccessDenied : kErrorInvalidHandle;
        OutputDebugLine("events: " + reason);
        return nullptr;
    }
    RunFolder();
    std::shared_ptr<EventTable> table = OpenFile(path, error);
    if (table) {
        (*tables)[path] = table;
    }
    return table;
}

std::shared_ptr<EventTable> EventTable::OpenFile(const std::string& path, uint32_t* error) {
    // A missing file is made and then opened by its path in the next round, so the winner of a
    // race serves everyone. The limit ends the loop if the file is removed each time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (!CreateTableFile(path, error)) {
                return nullptr;
            }
            continue;
        }
        if (fd < 0) {
            *error = errno == EACCES || errno == EPERM ? kErrorAccessDenied : kErrorInvalidHandle;
            OutputDebugLine("events: cannot open the event table \"" + path + "\": " + ErrnoText());
            return nullptr;
        }
        struct stat st;
        uint8_t header[kHeaderFieldsSize] = {};
        ssize_t got = 0;
        std::string problem;
        // Magic is checked before version, and version before length, so the message names the
        // first thing that differs. The length has to match because touching a mapped page beyond
        // the end of the file raises SIGBUS.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            problem = "is not a regular file";
        } else if ((got = ::pread(fd, header, sizeof(header), 0)) != static_cast<ssize_t>(sizeof(header)) ||
                   ReadWordAt(header, kMagicOffset) != kMagic) {
            problem = "is not an event table (no table header)";
        } else if (ReadWordAt(header, kVersionOffset) != kVersion ||
                   ReadWordAt(header, kHeaderSizeOffset) != kHeaderSize ||
                   ReadWordAt(header, kSlotCountOffset) != kSlotCount ||
                   ReadWordAt(header, kSlotSizeOffset) != kSlotSize ||
                   ReadWordAt(header, kHolderCountOffset) != kHolderCount ||
                   ReadWordAt(header, kHolderSizeOffset) != kHolderSize) {
            problem = "has version " + std::to_string(ReadWordAt(header, kVersionOffset)) + " with " +
                      std::to_string(ReadWordAt(header, kSlotCountOffset)) + " slots of " +
                      std::to_string(ReadWordAt(header, kSlotSizeOffset)) + " bytes; this program reads version " +
                      std::to_string(kVersion) + " with " + std::to_string(kSlotCount) + " slots of " +
                      std::to_string(kSlotSize) + " bytes";
        } else if (static_cast<uint64_t>(st.st_size) != FileSize()) {
            problem = "is " + std::to_string(st.st_size) + " bytes long, not " + std::to_string(FileSize());
        }
        if (!problem.empty()) {
            OutputDebugLine("events: the event table \"" + path + "\" " + problem + "; named events are unavailable");
            ::close(fd);
            *error = kErrorInvalidData;
            return nullptr;
        }
        void* map = ::mmap(nullptr, FileSize(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            OutputDebugLine("events: cannot map the event table \"" + path + "\": " + ErrnoText());
            ::close(fd);
            *error = kErrorInvalidHandle;
            return nullptr;
        }
        return std::shared_ptr<EventTable>(new EventTable(path, fd, static_cast<uint8_t*>(map)));
    }
    OutputDebugLine("events: the event table \"" + path + "\" keeps disappearing");
    *error = kErrorInvalidHandle;
    return nullptr;
}

EventTable::EventTable(std::string path, int fd, uint8_t* base) : path_(std::move(path)), fd_(fd), base_(base) {}

EventTable::~EventTable() {
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        stopWatcher_ = true;
    }
    watchCondition_.notify_all();
    // The watcher uses the generation word in the mapping, so it has to be joined before munmap.
    // Without a call to AddWatchInterest there is no thread.
    if (watcher_.joinable()) {
        BumpGeneration(); // ends the watcher's futex wait whatever it last saw
        watcher_.join();
    }
    ::munmap(base_, FileSize());
    ::close(fd_);
}

uint32_t* EventTable::Word(uint64_t offset) const {
    return reinterpret_cast<uint32_t*>(base_ + offset);
}

uint64_t EventTable::SlotOffset(uint32_t slot) const {
    return kHeaderSize + uint64_t(slot) * kSlotSize;
}

uint64_t EventTable::HolderOffset(uint32_t holder) const {
    // Holder records follow the last slot, as the slots follow the header. The uint64_t casts keep
    // the products out of 32-bit arithmetic.
    return kHeaderSize + uint64_t(kSlotCount) * kSlotSize + uint64_t(holder) * kHolderSize;
}

// True means that the caller holds the lock and must call Unlock; false means that it holds
// nothing and mustn't change the table.
bool EventTable::Lock() {
    auto* mutex = reinterpret_cast<pthread_mutex_t*>(base_ + kMutexOffset);
    int r = pthread_mutex_lock(mutex);
    if (r == 0) {
        return true;
    }
    if (r == EOWNERDEAD) {
        // A process died holding the lock, maybe in the middle of a change: make the table whole again.
        OutputDebugLine("events: a process died holding the event table's lock; repairing \"" + path_ + "\"");
        // With EOWNERDEAD the lock is already held here. The repair comes before
        // pthread_mutex_consistent, so if this process dies in the middle, the next one is told
        // again and repairs too. Unlocking without that call would make the mutex unusable for
        // good.
        RepairNoLock();
        pthread_mutex_consistent(mutex);
        return true;
    }
    OutputDebugLine("events: cannot lock the event table \"" + path_ + "\": " + std::strerror(r));
    return false;
}

void EventTable::Unlock() {
    pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(base_ + kMutexOffset));
}

// The pointer leads into the mapping and is good only as long as the table lives; Event::Impl
// holds a shared_ptr for that.
uint32_t* EventTable::StateWords(uint32_t slot) {
    return Word(SlotOffset(slot) + kSlotStateWords);
}

void EventTable::BumpGeneration() {
    uint32_t* generation = Word(kGenerationOffset);
    // An atomic add, as callers needn't hold the lock. It comes before the wake: a watcher just
    // about to sleep on the old number finds it changed and doesn't sleep.
    __atomic_add_fetch(generation, 1, __ATOMIC_SEQ_CST);
    Futex(generation, FUTEX_WAKE, INT_MAX);
}

// Finds the slot with this name or, with create, makes one, and records that this process holds
// it. A second open by the same process only raises the handle count in its record. Each failure
// is found before anything is written for the event, so none is left half made; slot, existed and
// slotManualReset are set on success only.
bool EventTable::OpenSlot(const std::string& name, bool create, bool manualReset, bool initialState, uint32_t* slot,
                          bool* existed, bool* slotManualReset, uint32_t* error) {
    if (name.size() > kMaxNameBytes) {
        *error = kErrorBadPathname;
        return false;
    }
    if (!Lock()) {
        *error = kErrorInvalidHandle;
        return false;
    }
    // Comes first for two reasons: it frees room, and it removes records left by a dead process
    // that had this one's pid, so the pid alone is enough to find the own record below.
    SweepDeadHoldersNoLock();
    const std::pair<pid_t, uint64_t> self = SelfIdentity();
    const uint32_t hash = HashName(name);
    const uint32_t slotEnd = std::min(Load(Word(kSlotHighWaterOffset)), kSlotCount);
    int64_t found = -1;
    int64_t freeSlot = -1;
    for (uint32_t s = 0; s < slotEnd; ++s) {
        uint64_t at = SlotOffset(s);
        if (Load(Word(at + kSlotInUse)) == 0) {
            // The search goes on after the first free slot, as the name may stand further along.
            if (freeSlot < 0) {
                freeSlot = s;
            }
            continue;
        }
        if (Load(Word(at + kSlotNameHash)) == hash && Load(Word(at + kSlotNameLength)) == name.size() &&
            std::memcmp(base_ + at + kSlotName, name.data(), name.size()) == 0) {
            found = s;
            break;
        }
    }
    if (found < 0 && !create) {
        Unlock();
        *error = kErrorFileNotFound;
        return false;
    }
    if (found < 0 && freeSlot < 0) {
        if (slotEnd >= kSlotCount) {
            Unlock();
            OutputDebugLine("events: the event table is full (" + std::to_string(kSlotCount) +
                            " events); cannot make \"" + name + "\"");
            *error = kErrorNoSystemResources;
            return false;
        }
        freeSlot = slotEnd;
    }
    const uint32_t target = static_cast<uint32_t>(found >= 0 ? found : freeSlot);

    // This process's holder record for the slot, or a free one.
    const uint32_t holderEnd = std::min(Load(Word(kHolderHighWaterOffset)), kHolderCount);
    int64_t ownRecord = -1;
    int64_t freeRecord = -1;
    for (uint32_t h = 0; h < holderEnd; ++h) {
        uint64_t at = HolderOffset(h);
        // Records store the slot number plus one, so 0 means free: slot 0 is stored as 1, and the
        // zeroed bytes of a new file are free records.
        uint32_t slotPlusOne = Load(Word(at + kHolderSlotPlusOne));
        if (slotPlusOne == 0) {
            if (freeRecord < 0) {
                freeRecord = h;
            }
        } else if (found >= 0 && slotPlusOne == target + 1 && Load(Word(at + kHolderPid)) == uint32_t(self.first)) {
            ownRecord = h;
            break;
        }
    }
    // Settled before the slot is written, as a new slot without a holder record would have nobody
    // to free it.
    if (ownRecord < 0 && freeRecord < 0) {
        if (holderEnd >= kHolderCount) {
            Unlock();
            OutputDebugLine("events: the event table has no free holder record; cannot open \"" + name + "\"");
            *error = kErrorNoSystemResources;
            return false;
        }
        freeRecord = holderEnd;
    }

    const uint64_t slotAt = SlotOffset(target);
    if (found < 0) {
        // The name and state first, "in use" last: a process dying half-way leaves a free slot.
        Store(Word(slotAt + kSlotManualReset), manualReset ? 1 : 0);
        uint32_t* state = Word(slotAt + kSlotStateWords);
        Store(state + 0, initialState ? 1 : 0);
        Store(state + 1, 0);
        Store(state + 2, 0);
        Store(state + 3, 0);
        Store(Word(slotAt + kSlotHolderRecords), 0);
        Store(Word(slotAt + kSlotNameHash), hash);
        Store(Word(slotAt + kSlotNameLength), static_cast<uint32_t>(name.size()));
        std::memcpy(base_ + slotAt + kSlotName, name.data(), name.size());
        Store(Word(slotAt + kSlotInUse), 1);
        if (target >= slotEnd) {
            Store(Word(kSlotHighWaterOffset), target + 1);
        }
    }
    if (ownRecord >= 0) {
        uint32_t* handles = Word(HolderOffset(static_cast<uint32_t>(ownRecord)) + kHolderHandles);
        Store(handles, Load(handles) + 1);
    } else {
        uint64_t at = HolderOffset(static_cast<uint32_t>(freeRecord));
        Store(Word(at + kHolderPid), static_cast<uint32_t>(self.first));
        Store(Word(at + kHolderStartLow), static_cast<uint32_t>(self.second));
        Store(Word(at + kHolderStartHigh), static_cast<uint32_t>(self.second >> 32));
        Store(Word(at + kHolderHandles), 1);
        // Last of the record's fields, so a record that counts as taken is complete. If the
        // process dies before this, a new slot is in use with no holder, and RepairNoLock frees
        // it.
        Store(Word(at + kHolderSlotPlusOne), target + 1);
        // Counts records, not handles: three handles in one process are one record with 3 in its
        // handle field.
        uint32_t* records = Word(slotAt + kSlotHolderRecords);
        Store(records, Load(records) + 1);
        if (uint32_t(freeRecord) >= holderEnd) {
            Store(Word(kHolderHighWaterOffset), uint32_t(freeRecord) + 1);
        }
    }
    *slot = target;
    *existed = found >= 0;
    *slotManualReset = Load(Word(slotAt + kSlotManualReset)) != 0;
    Unlock();
    return true;
}

void EventTable::CloseSlot(uint32_t slot) {
    if (!Lock()) {
        // The record stays; a later sweep removes it when this process has ended.
        return;
    }
    const pid_t self = SelfIdentity().first;
    const uint32_t holderEnd = std::min(Load(Word(kHolderHighWaterOffset)), kHolderCount);
    for (uint32_t h = 0; h < holderEnd; ++h) {
        uint64_t at = HolderOffset(h);
        if (Load(Word(at + kHolderSlotPlusOne)) == slot + 1 && Load(Word(at + kHolderPid)) == uint32_t(self)) {
            uint32_t* handles = Word(at + kHolderHandles);
            uint32_t left = Load(handles);
            if (left > 1) {
                Store(handles, left - 1);
            } else {
                RemoveHolderNoLock(h);
            }
            break;
        }
    }
    Unlock();
}

void EventTable::RemoveHolderNoLock(uint32_t holder) {
    uint64_t at = HolderOffset(holder);
    uint32_t slotPlusOne = Load(Word(at + kHolderSlotPlusOne));
    Store(Word(at + kHolderSlotPlusOne), 0);
    Store(Word(at + kHolderHandles), 0);
    uint32_t* highWater = Word(kHolderHighWaterOffset);
    uint32_t end = std::min(Load(highWater), kHolderCount);
    // Lowers the mark over all free records at the end, not only this one, so holes left earlier
    // go with it.
    while (end > 0 && Load(Word(HolderOffset(end - 1) + kHolderSlotPlusOne)) == 0) {
        --end;
    }
    Store(highWater, end);
    if (slotPlusOne == 0 || slotPlusOne > kSlotCount) {
        return;
    }
    uint32_t slot = slotPlusOne - 1;
    uint32_t* records = Word(SlotOffset(slot) + kSlotHolderRecords);
    uint32_t left = Load(records);
    Store(records, left > 0 ? left - 1 : 0);
    if (left <= 1) {
        FreeSlotNoLock(slot);
    }
}

void EventTable::FreeSlotNoLock(uint32_t slot) {
    uint64_t at = SlotOffset(slot);
    Store(Word(at + kSlotInUse), 0);
    Store(Word(at + kSlotStateWords), 0);
    Store(Word(at + kSlotHolderRecords), 0);
    uint32_t* highWater = Word(kSlotHighWaterOffset);
    uint32_t end = std::min(Load(highWater), kSlotCount);
    // With slots 0 to 2 in use the mark is 3. Freeing slot 1 leaves it at 3; freeing slot 2 then
    // takes it to 1, past both gaps.
    while (end > 0 && Load(Word(SlotOffset(end - 1) + kSlotInUse)) == 0) {
        --end;
    }
    Store(highWater, end);
}

void EventTable::SweepDeadHoldersNoLock() {
    const std::pair<pid_t, uint64_t> self = SelfIdentity();
    std::vector<std::pair<std::pair<uint32_t, uint64_t>, bool>> seen; // (pid, start) -> alive, for this sweep
    const uint32_t holderEnd = std::min(Load(Word(kHolderHighWaterOffset)), kHolderCount);
    for (uint32_t h = 0; h < holderEnd; ++h) {
        uint64_t at = HolderOffset(h);
        uint32_t slotPlusOne = Load(Word(at + kHolderSlotPlusOne));
        if (slotPlusOne == 0) {
            continue;
        }
        uint32_t pid = Load(Word(at + kHolderPid));
        uint64_t start = Load(Word(at + kHolderStartLow)) | (uint64_t(Load(Word(at + kHolderStartHigh))) << 32);
        std::pair<uint32_t, uint64_t> key{pid, start};
        bool alive = false;
        bool known = false;
        for (const auto& entry : seen) {
            if (entry.first == key) {
                alive = entry.second;
                known = true;
                break;
            }
        }
        if (!known) {
            alive = HolderAlive(static_cast<pid_t>(pid), start, self);
            seen.push_back({key, alive});
        }
        if (!alive || slotPlusOne > kSlotCount) {
            // This may lower the high-water mark, but the records beyond it are free, and the loop
            // skips them.
            RemoveHolderNoLock(h);
        }
    }
}

void EventTable::RepairNoLock() {
    // Holder records that point nowhere go; the slots' holder counts are counted again; slots no live record
    // holds (or with a broken name) are freed; the high-water marks follow.
    for (uint32_t s = 0; s < kSlotCount; ++s) {
        // Zeroed first, since the count is built up again from the records.
        Store(Word(SlotOffset(s) + kSlotHolderRecords), 0);
    }
    uint32_t holderEnd = 0;
    // Goes over the whole array, not up to the mark, because the process may have died before it
    // stored the mark.
    for (uint32_t h = 0; h < kHolderCount; ++h) {
        uint64_t at = HolderOffset(h);
        uint32_t slotPlusOne = Load(Word(at + kHolderSlotPlusOne));
        if (slotPlusOne == 0) {
            continue;
        }
        if (slotPlusOne > kSlotCount || Load(Word(SlotOffset(slotPlusOne - 1) + kSlotInUse)) == 0) {
            Store(Word(at + kHolderSlotPlusOne), 0);
            continue;
        }
        uint32_t* records = Word(SlotOffset(slotPlusOne - 1) + kSlotHolderRecords);
        Store(records, Load(records) + 1);
        holderEnd = h + 1;
    }
    Store(Word(kHolderHighWaterOffset), holderEnd);
    uint32_t slotEnd = 0;
    for (uint32_t s = 0; s < kSlotCount; ++s) {
        uint64_t at = SlotOffset(s);
        if (Load(Word(at + kSlotInUse)) == 0) {
            continue;
        }
        // A count of 0 arises when a process dies after marking a new slot in use and before
        // finishing its holder record.
        if (Load(Word(at + kSlotHolderRecords)) == 0 || Load(Word(at + kSlotNameLength)) > kMaxNameBytes) {
            Store(Word(at + kSlotInUse), 0);
            continue;
        }
        slotEnd = s + 1;
    }
    Store(Word(kSlotHighWaterOffset), slotEnd);
    // At the end, because removing a record relies on the counts and marks set above. Among the
    // records it drops are those of the process that died.
    SweepDeadHoldersNoLock();
}

// Starts the watcher with the first interest, so a process that doesn't ask for one has no such
// thread. On false the count is unchanged, so there is nothing to take back with
// RemoveWatchInterest.
bool EventTable::AddWatchInterest() {
    std::lock_guard<std::mutex> lock(watchMutex_);
    if (!watcher_.joinable()) {
        try {
            watcher_ = std::thread(&EventTable::WatcherMain, this);
        } catch (const std::exception& e) {
            OutputDebugParts("events: cannot start the event watcher: ", e.what());
            return false;
        }
    }
    ++watchInterest_;
    watchCondition_.notify_all();
    return true;
}

void EventTable::RemoveWatchInterest() {
    std::lock_guard<std::mutex> lock(watchMutex_);
    // Doesn't wake the watcher: if it sleeps on the generation, it finds the count at 0 after the
    // next change and then rests on the condition.
    --watchInterest_;
}

void EventTable::WatcherMain() {
    // An exception that left the thread's function would end the process, so it is caught and
    // reported here.
    try {
        pthread_setname_np(pthread_self(), "kyv-events");
        uint32_t* generation = Word(kGenerationOffset);
        for (;;) {
            {
                // No waits to serve: sleep here, not on the generation, so other processes' changes cost
                // this process nothing.
                std::unique_lock<std::mutex> lock(watchMutex_);
                watchCondition_.wait(lock, [this] { return stopWatcher_ || watchInterest_ > 0; });
                if (stopWatcher_) {
                    return;
                }
            }
            // Load first, then look: a change after the look moves the word and ends the futex wait at once.
            uint32_t seen = Load(generation);
            // Runs before each sleep, so a change made before seen was loaded is looked at too.
            WaitRegistry::Instance().NotifyTableChanged(this);
            // Returns at once if the generation no longer equals seen. An early return costs only
            // another look.
            Futex(generation, FUTEX_WAIT, seen);
        }
    } catch (const std::exception& e) {
        OutputDebugParts("events: the event watcher failed: ", e.what());
    } catch (...) {
        OutputDebugLine("events: the event watcher failed");
    }
}

} // namespace events
} // namespace platform
