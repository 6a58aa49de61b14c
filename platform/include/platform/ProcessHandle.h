#pragma once
// A process handle (pidfd): it stands for the one process it was taken of, whatever becomes of that process's
// id, and turns readable once the process has ended (a zombie included). Where the system gives none, the
// handle is invalid and the caller falls back to the id. Not copyable; one owner at a time (move to hand it
// on). Ended, Wait and Signal may be called from several threads.
#include "platform/UniqueFd.h"

namespace platform {

class ProcessHandle {
public:
    enum class Wait { Ended, Running, Failed };

    ProcessHandle() = default;
    // The handle of the process pid as it is now (close-on-exec); invalid with errno ESRCH when there is no
    // such process, ENOSYS where the system has no process handles.
    static ProcessHandle Open(int pid);

    bool Valid() const { return fd_.Valid(); }

    // Waits up to timeoutMs (-1: no limit; 0: only looks) for the process to end. Running after the time-out
    // or an interrupted wait (a look alone is asked again when interrupted); Failed when the handle cannot be
    // asked (an invalid one included).
    Wait WaitEnd(int timeoutMs) const;
    // True once the process has ended, or when the handle cannot be asked any more.
    bool Ended() const { return WaitEnd(0) != Wait::Running; }

    // Sends the signal to the process through the handle, so it never reaches a later process that got the
    // same id. False with errno set when it cannot be sent (ESRCH: the process has ended and been collected).
    bool Signal(int signal) const;

private:
    explicit ProcessHandle(int fd) : fd_(fd) {}

    UniqueFd fd_;
};

} // namespace platform
