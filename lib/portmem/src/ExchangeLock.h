#pragma once
// The per-printer exchange lock: an flock on <root>/run/lock/portmem-<device>.lock, taken by the write of a
// command and released once its reply has been read, so that the replies of several links to one printer (in
// one or several processes; each link has its own descriptor, so they exclude each other too) never cross. A
// process that dies releases its locks with its descriptors.
//
// A handle that keeps the lock without making a call gives it up after a bound (ReleaseAfter): the
// process-wide ExchangeLockReaper does that, so a writer that never reads cannot hold the printer.
//
// Waiting for the lock costs nothing while it stays held: the releaser touches the lock file after unlocking
// and waiters sleep on an inotify watch of it (with a recheck every kLockRecheckMs for a holder that died
// without touching it). Thread-safe.
//
// On a one-channel device the lock also keeps the device's ChannelMemo: the link marks a command that waits
// for its reply (the mark goes with the lock, however it is released) and remembers the status frames that
// come, so that a status reading meanwhile is answered from the last one.
#include "ChannelMemo.h"
#include "ITransport.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace portmem {

constexpr int kLockRecheckMs = 50;

class ExchangeLock : public std::enable_shared_from_this<ExchangeLock> {
public:
    using Clock = std::chrono::steady_clock;

    // The lock of the printer device that key names (ITransport::LockKey); nothing is opened yet.
    static std::shared_ptr<ExchangeLock> ForKey(const std::string& key);
    ~ExchangeLock();
    ExchangeLock(const ExchangeLock&) = delete;
    ExchangeLock& operator=(const ExchangeLock&) = delete;

    // Takes the lock (at once when this object holds it already), waiting within wait: 1460 on time-out, 995
    // when stopped, 5 when the lock file is refused (a user outside the machine's group). A lock file that
    // cannot be opened otherwise is logged once and the exchange goes on unlocked.
    IoResult Acquire(const WaitContext& wait, uint32_t* error);

    // Lets go of the lock now (no-op when not held) and wakes the waiters.
    void Release();

    // The handle's call ended with the lock held: release it holdMs from now unless Resume or Release come
    // first.
    void ReleaseAfter(int holdMs);

    // A call on the handle starts: cancels a pending ReleaseAfter. True when the lock is still held (false
    // when the bound passed and the reaper released it).
    bool Resume();

    // For the reaper: releases the lock when its ReleaseAfter time has come. True with *later set when a
    // release is still pending for a later time (the reaper keeps its entry for then).
    bool ReleaseIfDue(Clock::time_point now, Clock::time_point* later);

    bool IsHeld() const;
    const std::string& Path() const { return path_; }

    // One-channel devices. The command just written while the lock is held waits for its reply: marked until
    // the lock is released.
    void NoteCommandPending();
    // True when a command waits for its reply on the device: this link's or another's, of any process.
    bool CommandPending();
    // Keeps the status frame that came on the device, and gives the last one (false when none is known).
    void RememberStatus(const std::vector<uint8_t>& trailer);
    bool LastStatus(std::vector<uint8_t>* trailer);

private:
    explicit ExchangeLock(std::string path);
    bool OpenFileNoLock(uint32_t* error);
    void ReleaseNoLock();

    mutable std::mutex mutex_;
    std::string path_;
    int fd_ = -1;
    int watch_ = -1; // inotify descriptor, made on the first wait
    bool held_ = false;
    bool unlocked_ = false; // the lock file could not be opened: exchanges go unlocked
    bool releasePending_ = false;
    Clock::time_point releaseAt_{};
    bool scheduled_ = false; // the reaper has an entry for this lock, due at scheduledAt_
    Clock::time_point scheduledAt_{};
    ChannelMemo memo_;
};

} // namespace portmem
