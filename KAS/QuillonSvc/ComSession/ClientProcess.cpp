#include "ComSession/ClientProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>

namespace quillon {

namespace {

struct StatFields {
    bool read = false;
    char state = 0;
    uint64_t startTicks = 0;
};

// Fields 3 (the state) and 22 (the start time in clock ticks after boot) of /proc/<pid>/stat. The command
// name (field 2) is in parentheses and may hold spaces: the fields are counted after its last ')'.
StatFields StatOf(uint32_t pid) {
    StatFields stat;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return stat;
    }
    const size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return stat;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) {
            return stat;
        }
        if (index == 3) {
            stat.state = field[0];
        }
    }
    try {
        stat.startTicks = std::stoull(field);
    } catch (const std::exception&) {
        return stat;
    }
    stat.read = true;
    return stat;
}

bool PidRuns(uint32_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

ClientProcess ClientProcess::Of(uint32_t pid) {
    ClientProcess process;
    process.pid_ = pid;
    if (pid == 0) {
        return process;
    }
    platform::ProcessHandle handle = platform::ProcessHandle::Open(static_cast<int>(pid));
    if (!handle.Valid() && errno == ESRCH) {
        process.gone_ = true;
        return process;
    }
    if (handle.Valid()) {
        try {
            process.handle_ = std::make_shared<const platform::ProcessHandle>(std::move(handle));
        } catch (const std::bad_alloc&) {
            // Without the handle (closed here) the id and the start time decide, as on a system without one.
        }
    }
    if (process.handle_ != nullptr) {
        // Held from here on, the handle is this process whatever becomes of its id.
        process.gone_ = process.handle_->Ended();
        return process;
    }
    const StatFields stat = StatOf(pid);
    if (!PidRuns(pid) || (stat.read && (stat.state == 'Z' || stat.state == 'X'))) {
        process.gone_ = true;
        return process;
    }
    process.startTicks_ = stat.read ? stat.startTicks : 0;
    return process;
}

bool ClientProcess::Alive() const {
    if (pid_ == 0 || gone_) {
        return false;
    }
    if (handle_ != nullptr) {
        return !handle_->Ended();
    }
    if (!PidRuns(pid_)) {
        return false;
    }
    const StatFields stat = StatOf(pid_);
    if (!stat.read) {
        // Without /proc the id alone decides.
        return startTicks_ == 0;
    }
    // A process that ended but was not reaped yet is gone as well.
    return stat.state != 'Z' && stat.state != 'X' && (startTicks_ == 0 || stat.startTicks == startTicks_);
}

} // namespace quillon
