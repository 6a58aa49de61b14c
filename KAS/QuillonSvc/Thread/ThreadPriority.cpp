#include "Thread/ThreadPriority.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillon {

bool ApplyThreadPriority(int priority) {
    // Nice values run the other way: a lower priority is a higher nice value. -20..19 is the system's range.
    int nice = std::clamp(-priority * 5, -20, 19);
    pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

} // namespace quillon
