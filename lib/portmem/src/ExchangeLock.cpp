/*
 * Serialises the exchanges with one printer across threads' links and processes through flock on a
 * file named after the printer's key. Acquire takes the lock or sleeps until a release touches the
 * file, and Release drops it at once. ReleaseAfter keeps it for a while instead, so that Resume or
 * another Acquire can go on without locking again, and the reaper ends the hold through
 * ReleaseIfDue. The mutex guards this state and also serialises the calls to the status memo.
 */
#include "ExchangeLock.h"

#include "ExchangeLockReaper.h"
#include "FdWait.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portmem {

namespace {

// Characters outside the plain set become underscores, so a key with a slash cannot name another
// folder: "a/b:1" gives portmem-a_b_1.lock.
std::string LockFileName(const std::string& key) {
    std::string name = "portmem-";
    for (char c : key) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        name.push_back(plain ? c : '_');
    }
    return name + ".lock";
}

} // namespace

// Each call makes a new object with its own descriptor. Since flock belongs to the open file, two
// objects for one key exclude each other within a process too. The shared_ptr is required by
// weak_from_this in ReleaseAfter.
std::shared_ptr<ExchangeLock> ExchangeLock::ForKey(const std::string& key) {
    return std::shared_ptr<ExchangeLock>(
        new ExchangeLock(platform::JoinPath(platform::RunSubfolder("lock"), LockFileName(key))));
}

// memo_ is built from path_, so path_ must stay declared before it: members are initialised in
// declaration order.
ExchangeLock::ExchangeLock(std::string path) : path_(std::move(path)), memo_(path_) {}

ExchangeLock::~ExchangeLock() {
    std::lock_guard<std::mutex> guard(mutex_);
    ReleaseNoLock();
    if (watch_ >= 0) {
        ::close(watch_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// False has two meanings: with *error set, access is refused and Acquire must fail; with *error
// untouched, unlocked_ is set and the link works without a lock. The caller therefore presets
// *error to success.
bool ExchangeLock::OpenFileNoLock(uint32_t* error) {
    if (fd_ >= 0) {
        return true;
    }
    // Read-write so that the releaser may touch the file to wake the waiters; a lock file of another user that
    // this one may only read still locks (waiters then rely on their recheck).
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd_ < 0 && errno == EACCES) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    struct stat info {};
    // The umask may have cut the mode given to open: 0660 under umask 022 becomes 0640, which
    // would deny the group write access. Changing the mode is left to the file's owner.
    if (fd_ >= 0 && fstat(fd_, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 0660) != 0660) {
        fchmod(fd_, 0660); // links of every user of the machine share the printer's lock
    }
    if (fd_ < 0 && (errno == EACCES || errno == EPERM)) {
        // A user outside the machine's group: it shares no lock with the machine's users, so it may not
        // exchange with their printers either.
        platform::OutputDebugLine("portmem: exchange lock " + path_ + " refused (" + std::strerror(errno) + ")");
        *error = platform::kErrorAccessDenied;
        return false;
    }
    if (fd_ < 0) {
        platform::OutputDebugLine("portmem: exchange lock " + path_ + " cannot be opened (" + std::strerror(errno) +
                                  "); this link's exchanges are not serialised");
        unlocked_ = true;
        return false;
    }
    return true;
}

IoResult ExchangeLock::Acquire(const WaitContext& wait, uint32_t* error) {
    std::unique_lock<std::mutex> guard(mutex_);
    // Cancels a delayed release, so a lock still held from the last exchange is simply kept for
    // this one.
    releasePending_ = false;
    if (held_ || unlocked_) {
        return IoResult::Ok;
    }
    uint32_t openError = platform::kErrorSuccess;
    if (!OpenFileNoLock(&openError)) {
        if (openError != platform::kErrorSuccess) {
            *error = openError;
            return IoResult::Failed;
        }
        return IoResult::Ok;
    }
    bool watched = false;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return IoResult::Ok;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            *error = ErrorFromErrno(errno);
            return IoResult::Failed;
        }
        if (!watched) {
            // The watch is set before the next try, so a release between a failed try and the poll still wakes.
            watched = true;
            if (watch_ < 0) {
                watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
                // IN_ATTRIB reports the timestamp change made by ReleaseNoLock; IN_CLOSE_WRITE
                // reports a writable descriptor being closed, as when a holder's process dies.
                // Without a watch, the wait below falls back to rechecking at intervals of at most
                // kLockRecheckMs.
                if (watch_ >= 0 && inotify_add_watch(watch_, path_.c_str(), IN_ATTRIB | IN_CLOSE_WRITE) < 0) {
                    ::close(watch_);
                    watch_ = -1;
                }
            }
            continue;
        }
        // Checked after the tries, so a free lock is taken even when the deadline has already
        // passed.
        if (wait.Expired()) {
            *error = platform::kErrorTimeout;
            return IoResult::TimedOut;
        }
        pollfd pfd{};
        pfd.fd = watch_;
        pfd.events = POLLIN;
        // The reaper must not wait for this object's mutex while this call sleeps.
        guard.unlock();
        const int result =
            platform::PollWithHandles(&pfd, watch_ >= 0 ? 1 : 0, wait.Handles(), wait.RemainingMs(kLockRecheckMs));
        guard.lock();
        if (result >= 0) {
            *error = platform::kErrorOperationAborted;
            return IoResult::Stopped;
        }
        if (result == platform::kPollError) {
            *error = ErrorFromErrno(errno);
            return IoResult::Failed;
        }
        if (result == platform::kPollFdReady) {
            char events[4096];
            // Empties the non-blocking watch; events left in it would make the next poll return at
            // once and the loop spin.
            while (::read(watch_, events, sizeof events) > 0) {
            }
        }
    }
}

void ExchangeLock::ReleaseNoLock() {
    releasePending_ = false;
    // The mark goes before the lock, so the next holder does not find this link's command still
    // shown as pending.
    memo_.Unmark();
    if (!held_) {
        return;
    }
    held_ = false;
    ::flock(fd_, LOCK_UN);
    // Wakes the waiters' inotify watches.
    futimens(fd_, nullptr);
}

void ExchangeLock::Release() {
    std::lock_guard<std::mutex> guard(mutex_);
    ReleaseNoLock();
}

// Keeps the lock for holdMs more unless Acquire or Resume cancels that; does nothing when the lock
// is not held.
void ExchangeLock::ReleaseAfter(int holdMs) {
    Clock::time_point when;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!held_) {
            return;
        }
        releasePending_ = true;
        releaseAt_ = Clock::now() + std::chrono::milliseconds(holdMs);
        // Example: a hold set at 0 ms for 100 ms schedules 100. Resumed and set again at 50 ms, it
        // is due at 150; the entry at 100 stays and ReleaseIfDue moves it to 150. A new time
        // before 100 needs its own Schedule call.
        if (scheduled_ && scheduledAt_ <= releaseAt_) {
            return; // the reaper's entry comes earlier and moves itself to the new time
        }
        scheduled_ = true;
        scheduledAt_ = releaseAt_;
        when = releaseAt_;
    }
    // Called with mutex_ free, so the reaper's work is not nested inside it. The weak pointer lets
    // the lock be destroyed while an entry is waiting.
    ExchangeLockReaper::Instance().Schedule(weak_from_this(), when);
}

// Cancels the delayed release and tells whether the lock survived until now; on false the caller
// has to Acquire again.
bool ExchangeLock::Resume() {
    std::lock_guard<std::mutex> guard(mutex_);
    releasePending_ = false;
    return held_;
}

// The reaper's call. True asks for another call at *later; false ends the entry, either because
// the lock was released or because no release is pending any more.
bool ExchangeLock::ReleaseIfDue(Clock::time_point now, Clock::time_point* later) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (held_ && releasePending_) {
        if (now < releaseAt_) {
            *later = releaseAt_;
            scheduledAt_ = releaseAt_;
            return true;
        }
        ReleaseNoLock();
    }
    // Cleared so that the next ReleaseAfter schedules a new entry instead of relying on this
    // finished one.
    scheduled_ = false;
    return false;
}

void ExchangeLock::NoteCommandPending() {
    std::lock_guard<std::mutex> guard(mutex_);
    // A link that runs without the lock never has held_ set, so it leaves no mark.
    if (held_) {
        memo_.Mark();
    }
}

// Needs no exchange lock, so a status reading can ask this while another link is in the middle of
// its exchange.
bool ExchangeLock::CommandPending() {
    std::lock_guard<std::mutex> guard(mutex_);
    return memo_.Marked() || memo_.MarkedByAnother();
}

void ExchangeLock::RememberStatus(const std::vector<uint8_t>& trailer) {
    std::lock_guard<std::mutex> guard(mutex_);
    memo_.Remember(trailer);
}

bool ExchangeLock::LastStatus(std::vector<uint8_t>* trailer) {
    std::lock_guard<std::mutex> guard(mutex_);
    return memo_.Recall(trailer);
}

bool ExchangeLock::IsHeld() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return held_;
}

} // namespace portmem
