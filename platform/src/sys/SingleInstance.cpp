/*
 * Lets the processes that use one name agree on a single owner and send it text. Ownership is an
 * exclusive flock on a .lock file; messages pass through a one-slot block mapped from a .shm file.
 * Acquire prepares both and tries for ownership, but also returns an instance when another process
 * is the owner. Post fills the slot when the posted and taken counts are equal, WaitForPost sees
 * them differ, and Take copies the text and makes them equal again. The .shm file's own flock
 * covers changes to the block, while waiters sleep on the counts without holding it.
 */
#include "platform/SingleInstance.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Block layout: offsets of the 32-bit fields and of the text.
constexpr size_t kMagicOffset = 0;
constexpr size_t kLayoutOffset = 4;
constexpr size_t kOwnerPidOffset = 8;
constexpr size_t kPostedOffset = 12; // count of posts made; a futex word
constexpr size_t kTakenOffset = 16;  // count of the post last taken; a futex word
constexpr size_t kLengthOffset = 20;
constexpr size_t kTextOffset = 24;
constexpr uint32_t kMagic = 0x4953594B; // "KYSI" in memory order
constexpr uint32_t kLayout = 1;

static_assert(kTextOffset + SingleInstance::kMessageCapacity == SingleInstance::kBlockSize, "block layout");

// The 32-bit words of the block are read and written with atomic operations because other processes change
// them concurrently; the mapping is page-aligned, so every field offset is aligned.
uint32_t* Word(unsigned char* block, size_t offset) {
    return reinterpret_cast<uint32_t*>(block + offset);
}
uint32_t Load(unsigned char* block, size_t offset) {
    return __atomic_load_n(Word(block, offset), __ATOMIC_SEQ_CST);
}
void Store(unsigned char* block, size_t offset, uint32_t value) {
    __atomic_store_n(Word(block, offset), value, __ATOMIC_SEQ_CST);
}

void WakeAll(unsigned char* block, size_t offset) {
    ::syscall(SYS_futex, Word(block, offset), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Sleeps while the word still holds expected, at most timeoutMs (negative: no limit).
void WaitWord(unsigned char* block, size_t offset, uint32_t expected, long long timeoutMs) {
    // The result of the futex call is not reported: a wake, a time-out, a signal and a changed
    // word all look alike, so callers must check the counts again. A time-out of 1500 ms becomes 1
    // s and 500000000 ns.
    timespec ts{};
    timespec* tsp = nullptr;
    if (timeoutMs >= 0) {
        ts.tv_sec = static_cast<time_t>(timeoutMs / 1000);
        ts.tv_nsec = static_cast<long>((timeoutMs % 1000) * 1000000);
        tsp = &ts;
    }
    ::syscall(SYS_futex, Word(block, offset), FUTEX_WAIT, expected, tsp, nullptr, 0);
}

// File names keep letters, digits and ". _ -"; every other byte is written %XX, and a name that would grow
// too long is replaced by its 64-bit FNV-1a hash.
std::string FileNameFor(const std::string& name) {
    // Escaping also covers the slash, so a name cannot lead out of its folder: "a/b" becomes
    // "a%2Fb".
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    // The limit applies to the escaped length, but the hash is taken over the original bytes. The
    // result is "h" and 16 hex digits, highest digit first.
    if (out.size() > 200) {
        uint64_t hash = 1469598103934665603ULL;
        for (unsigned char c : name) {
            hash = (hash ^ c) * 1099511628211ULL;
        }
        out = "h";
        for (int shift = 60; shift >= 0; shift -= 4) {
            out.push_back(hex[(hash >> shift) & 0xF]);
        }
    }
    return out;
}

uint32_t ErrorFromErrno(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrorAccessDenied;
    default:
        return kErrorNoSystemResources;
    }
}

using Clock = std::chrono::steady_clock;

// Rounded up, so that a wait never ends before its time-out.
long long MillisecondsLeft(Clock::time_point deadline) {
    // For example, 1200 microseconds left give 2 ms. Zero is kept for a deadline that has passed,
    // which callers treat as the time-out.
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : (left + 999) / 1000;
}

} // namespace

// Serialises the threads of this process (a flock does not: every thread shares the one open file), and
// holds the block's flock against other processes while it lives.
class SingleInstance::Guard {
public:
    std::mutex mutex;
};

namespace {

class BlockLock {
public:
    // The mutex is taken before the flock, and the destructor body drops the flock before lock_
    // frees the mutex. In another order, one thread's unlock could drop the flock that a second
    // thread relies on, since both use the same descriptor.
    BlockLock(std::mutex& mutex, int fd) : lock_(mutex), fd_(fd) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~BlockLock() { ::flock(fd_, LOCK_UN); }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    int fd_;
};

} // namespace

// Null means failure, with the code in *error and in the last error; success leaves *error
// unwritten. Finding another owner is not a failure.
std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::string& name, uint32_t* error) {
    auto fail = [&](uint32_t code) -> std::unique_ptr<SingleInstance> {
        if (error != nullptr) {
            *error = code;
        }
        SetLastError(code);
        return nullptr;
    };
    if (name.empty() || name.find('\0') != std::string::npos) {
        return fail(kErrorInvalidName);
    }
    PrepareMachineRoot();
    std::string base = RunSubfolder("single") + "/" + FileNameFor(name);
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    instance->name_ = name;
    instance->guard_.reset(new Guard());
    // Close-on-exec matters here: a started program that inherited this descriptor would keep the
    // flock, and so the ownership, alive after the owner has ended.
    instance->lockFd_ = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (instance->lockFd_ < 0) {
        OutputDebugLine("[platform] single instance \"" + name + "\": cannot open " + base +
                        ".lock: " + std::strerror(errno));
        return fail(ErrorFromErrno(errno));
    }
    instance->blockFd_ = ::open((base + ".shm").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (instance->blockFd_ < 0) {
        OutputDebugLine("[platform] single instance \"" + name + "\": cannot open " + base +
                        ".shm: " + std::strerror(errno));
        return fail(ErrorFromErrno(errno));
    }
    ::fchmod(instance->lockFd_, 0660); // the umask must not keep other users of the group out
    ::fchmod(instance->blockFd_, 0660);
    {
        BlockLock lock(instance->guard_->mutex, instance->blockFd_);
        struct stat st;
        // The file is only ever grown, and under the block's flock. Touching mapped pages beyond
        // its end would raise SIGBUS. Added bytes read as zero, so a new block lacks the magic and
        // is laid out by its first owner.
        if (::fstat(instance->blockFd_, &st) != 0 ||
            (st.st_size < static_cast<off_t>(kBlockSize) && ::ftruncate(instance->blockFd_, kBlockSize) != 0)) {
            OutputDebugLine("[platform] single instance \"" + name +
                            "\": cannot size the block: " + std::strerror(errno));
            return fail(ErrorFromErrno(errno));
        }
    }
    void* map = ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, instance->blockFd_, 0);
    if (map == MAP_FAILED) {
        OutputDebugLine("[platform] single instance \"" + name + "\": cannot map the block: " + std::strerror(errno));
        return fail(kErrorNoSystemResources);
    }
    instance->block_ = static_cast<unsigned char*>(map);
    {
        // Only the mutex is taken, because BecomeOwnerNoLock takes and drops the block's flock
        // itself.
        std::lock_guard<std::mutex> lock(instance->guard_->mutex);
        instance->BecomeOwnerNoLock();
    }
    return instance;
}

SingleInstance::~SingleInstance() {
    if (block_ != nullptr) {
        if (owner_) {
            // The pid is cleared while the owner's flock is still held, so no successor can have
            // written its own yet. The comparison keeps a process with a different pid, such as a
            // forked child, from clearing the entry.
            BlockLock lock(guard_->mutex, blockFd_);
            if (Load(block_, kOwnerPidOffset) == static_cast<uint32_t>(::getpid())) {
                Store(block_, kOwnerPidOffset, 0);
            }
        }
        ::munmap(block_, kBlockSize);
    }
    if (blockFd_ >= 0) {
        ::close(blockFd_);
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_); // drops the owner's flock
    }
}

// The caller must hold the guard's mutex. The attempt does not wait for another owner, and when it
// fails the block stays untouched.
bool SingleInstance::BecomeOwnerNoLock() {
    if (owner_) {
        return true;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    owner_ = true;
    while (::flock(blockFd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    // The magic is stored last, so a block whose set-up was cut short fails this test and is
    // cleared again by the next owner.
    if (Load(block_, kMagicOffset) != kMagic || Load(block_, kLayoutOffset) != kLayout) {
        std::memset(block_, 0, kBlockSize);
        Store(block_, kLayoutOffset, kLayout);
        Store(block_, kMagicOffset, kMagic);
    }
    Store(block_, kOwnerPidOffset, static_cast<uint32_t>(::getpid()));
    // A post left for an owner that ended before taking it is not ours to act on.
    Store(block_, kTakenOffset, Load(block_, kPostedOffset));
    // With posted at 7 and taken at 6, taken has just become 7, so the slot counts as free.
    Store(block_, kLengthOffset, 0);
    ::flock(blockFd_, LOCK_UN);
    // Posters that were waiting for the previous owner to take a message can now use the slot.
    WakeAll(block_, kTakenOffset);
    return true;
}

bool SingleInstance::TryTakeOwnership() {
    std::lock_guard<std::mutex> lock(guard_->mutex);
    return BecomeOwnerNoLock();
}

namespace {

// True when some process holds the owner lock of lockFd's file.
bool OwnerPresent(int lockFd, bool selfOwner) {
    // The owner must not probe: a shared flock through its own descriptor would convert the
    // exclusive one, and the unlock after it would give up ownership.
    if (selfOwner) {
        return true;
    }
    if (::flock(lockFd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(lockFd, LOCK_UN);
        return false;
    }
    // Only a conflicting lock counts as an owner; other errors are reported as no owner.
    return errno == EWOULDBLOCK;
}

} // namespace

uint32_t SingleInstance::OwnerPid() const {
    // An owner that ended abruptly leaves its pid in the block, so the value counts only while the
    // owner's flock is held.
    if (!OwnerPresent(lockFd_, owner_)) {
        return 0;
    }
    return Load(block_, kOwnerPidOffset);
}

// True means the text is in the slot, not that the owner has read it. A time-out of 0 makes a
// single attempt.
bool SingleInstance::Post(const std::string& text, uint32_t timeoutMs) {
    if (text.size() > kMessageCapacity) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint32_t taken;
        {
            // The lock ends with this scope, before the wait below; otherwise Take could not get
            // in to free the slot.
            BlockLock lock(guard_->mutex, blockFd_);
            if (!OwnerPresent(lockFd_, owner_)) {
                SetLastError(kErrorFileNotFound);
                return false;
            }
            uint32_t posted = Load(block_, kPostedOffset);
            taken = Load(block_, kTakenOffset);
            if (posted == taken) {
                // Text and length go in before the count that announces them. With both counts at
                // 4, posted becomes 5 and the slot stays full until Take stores 5 in taken. Only
                // equality is tested, so the count may wrap to 0.
                std::memcpy(block_ + kTextOffset, text.data(), text.size());
                Store(block_, kLengthOffset, static_cast<uint32_t>(text.size()));
                Store(block_, kPostedOffset, posted + 1);
                WakeAll(block_, kPostedOffset);
                return true;
            }
        }
        long long left = MillisecondsLeft(deadline);
        if (left == 0) {
            SetLastError(kErrorTimeout);
            return false;
        }
        // If the owner takes the message between the unlock and this call, the word no longer
        // equals taken and the wait returns at once, so no wake is lost.
        WaitWord(block_, kTakenOffset, taken, left);
    }
}

// Returns false for a non-owner or an empty slot. A null text still consumes the post and discards
// its content.
bool SingleInstance::Take(std::string* text) {
    if (!owner_) {
        return false;
    }
    BlockLock lock(guard_->mutex, blockFd_);
    uint32_t posted = Load(block_, kPostedOffset);
    if (posted == Load(block_, kTakenOffset)) {
        return false;
    }
    uint32_t length = Load(block_, kLengthOffset);
    if (length > kMessageCapacity) {
        length = 0; // a damaged block: nothing trustworthy to hand over
    }
    if (text != nullptr) {
        text->assign(reinterpret_cast<const char*>(block_ + kTextOffset), length);
    }
    Store(block_, kTakenOffset, posted);
    // All waiting posters wake, but one fills the slot and the others find the counts unequal and
    // wait again.
    WakeAll(block_, kTakenOffset);
    return true;
}

// Does not consume the post: it keeps returning true until Take is called. A non-owner gets false
// at once.
bool SingleInstance::WaitForPost(uint32_t timeoutMs) {
    if (!owner_) {
        return false;
    }
    const bool infinite = timeoutMs == 0xFFFFFFFFu;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    for (;;) {
        uint32_t posted = Load(block_, kPostedOffset);
        if (posted != Load(block_, kTakenOffset)) {
            return true;
        }
        // The -1 never equals 0 and tells WaitWord to sleep without limit, so the deadline is
        // unused in that case.
        long long left = infinite ? -1 : MillisecondsLeft(deadline);
        if (left == 0) {
            return false;
        }
        WaitWord(block_, kPostedOffset, posted, left);
    }
}

} // namespace platform
