/*
 * Opens, waits for and signals a process through a pidfd, which stays bound to that one process
 * even if its pid number is reused.
 */
#include "platform/ProcessHandle.h"

#include <cerrno>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

ProcessHandle ProcessHandle::Open(int pid) {
#ifdef SYS_pidfd_open
    return ProcessHandle(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)));
#else
    (void)pid;
    errno = ENOSYS;
    return ProcessHandle();
#endif
}

ProcessHandle::Wait ProcessHandle::WaitEnd(int timeoutMs) const {
    if (!fd_.Valid()) {
        return Wait::Failed;
    }
    // A pidfd becomes readable when its process ends, so poll can report the end.
    pollfd watch{fd_.Get(), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&watch, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR && timeoutMs == 0);
    if (ready > 0) {
        return Wait::Ended;
    }
    // A signal can cut a timed wait short, so Running does not prove that the time-out has passed.
    if (ready == 0 || errno == EINTR) {
        return Wait::Running;
    }
    return Wait::Failed;
}

bool ProcessHandle::Signal(int signal) const {
#ifdef SYS_pidfd_send_signal
    if (fd_.Valid()) {
        return ::syscall(SYS_pidfd_send_signal, fd_.Get(), signal, nullptr, 0) == 0;
    }
    errno = EBADF;
#else
    (void)signal;
    errno = ENOSYS;
#endif
    return false;
}

} // namespace platform
