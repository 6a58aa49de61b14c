#include "ServiceLauncher.h"

#include "ServiceEnvironment.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Process.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace services {

namespace {

// Milliseconds from now to deadline for poll(), clamped to what an int holds (an "infinite" wait is far off).
int MsUntil(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
}

using Clock = std::chrono::steady_clock;

// A record of the ready pipe: its tag, then the value, little-endian.
void EncodeRecord(char tag, uint32_t value, char (&record)[kReadyRecordSize]) {
    record[0] = tag;
    for (size_t i = 0; i < 4; ++i) {
        record[1 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The service's log, group-writable whatever the umask; invalid (output to /dev/null) when there is none or it
// cannot be opened.
UniqueFd OpenLog(const std::string& path) {
    if (path.empty()) {
        return UniqueFd();
    }
    UniqueFd log(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660));
    if (!log.Valid()) {
        OutputDebugLine("[services] cannot open the log \"" + path + "\": " + std::strerror(errno));
    } else {
        ShareMachineFile(log.Get()); // machine files are the group's and group-writable (the umask would narrow it)
    }
    return log;
}

} // namespace

uint32_t ExecErrorToPlatform(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kErrorFileNotFound;
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    case ENOEXEC:
        return kErrorBadExeFormat;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    default:
        return kErrorGenFailure;
    }
}

uint32_t ServiceLauncher::Launch(const LaunchRequest& request, pid_t* pid) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return kErrorNoSystemResources;
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    UniqueFd log = OpenLog(request.logPath);
    ProcessOptions options;
    options.detached = true;
    options.workingFolder = "/";
    options.environment = request.environment;
    options.standardOutput = log.Get();
    options.standardError = log.Get();
    options.inheritedDescriptors[kServiceReadyFd] = writeEnd.Get();
    // What a service makes in the machine root is the group's to share, whoever started it and with whatever
    // umask: files 0660, folders 0770, as the platform's own files are (a log opened with 0666 included).
    options.fileMask = 0007;
    ProcessStartFailure failure;
    std::unique_ptr<Process> program = Process::Start(request.argv, options, &failure);
    pipe_ = std::move(readEnd);
    buffered_.clear();
    if (program) {
        *pid = static_cast<pid_t>(program->Pid());
        return kErrorSuccess;
    }
    if (!failure.programRefused) {
        return kErrorNoSystemResources;
    }
    // The program cannot be run: the wait for its connection reports it, as the program's side of the pipe
    // reports an exec that fails.
    *pid = static_cast<pid_t>(failure.pid > 0 ? failure.pid : 0);
    char record[kReadyRecordSize];
    EncodeRecord(kReadyTagExecFailed, static_cast<uint32_t>(failure.systemError), record);
    buffered_.assign(record, sizeof(record));
    return kErrorSuccess;
}

bool ServiceLauncher::NextRecord(char* tag, uint32_t* value, int timeoutMs, bool* closed) {
    *closed = false;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (buffered_.size() < kReadyRecordSize) {
        int left = MsUntil(deadline);
        pollfd p{pipe_.Get(), POLLIN, 0};
        int ready = ::poll(&p, 1, left > 0 ? left : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char chunk[64];
        ssize_t n = ::read(pipe_.Get(), chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *closed = true;
            return false;
        }
        buffered_.append(chunk, static_cast<size_t>(n));
    }
    *tag = buffered_[0];
    *value = 0;
    for (int i = 0; i < 4; ++i) {
        *value |= static_cast<uint32_t>(static_cast<uint8_t>(buffered_[1 + static_cast<size_t>(i)])) << (8 * i);
    }
    buffered_.erase(0, kReadyRecordSize);
    return true;
}

ServiceLauncher::Outcome ServiceLauncher::WaitForConnection(uint32_t timeoutMs, int* execErrno) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = MsUntil(deadline);
        char tag = 0;
        uint32_t value = 0;
        bool closed = false;
        if (!NextRecord(&tag, &value, left > 0 ? left : 0, &closed)) {
            return closed ? Outcome::Exited : Outcome::TimedOut;
        }
        if (tag == kReadyTagConnected) {
            return Outcome::Connected;
        }
        if (tag == kReadyTagExecFailed) {
            *execErrno = static_cast<int>(value);
            return Outcome::ExecFailed;
        }
        // Anything else on the pipe is not ours to act on; keep reading.
    }
}

} // namespace services
} // namespace platform
