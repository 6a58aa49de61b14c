#include "Thread/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillon {

bool ApplyThreadPriority(int priority) {
    // As a thread priority is relative to its process's, the nice value is relative to the process's (its
    // main thread's). Nice values run the other way: a lower priority is a higher nice value; -20..19 is the
    // system's range.
    errno = 0;
    const int processNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    const int base = errno == 0 ? processNice : 0;
    const int nice = std::clamp(base - priority * 5, -20, 19);
    pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

} // namespace quillon
