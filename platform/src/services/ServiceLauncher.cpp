#include "ServiceLauncher.h"

#include "ServiceEnvironment.h"

#include "platform/DebugOutput.h"
#include "platform/WinError.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <limits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The intermediate process reports the pid at once; this bounds a fork that hangs.
constexpr int kPidReportTimeoutMs = 10000;
// Descriptors the child works with are moved above this number, clear of 0..3 that it sets up.
constexpr int kHighFd = 10;

int MoveHigh(int fd) {
    if (fd < 0) {
        return fd;
    }
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kHighFd);
    ::close(fd);
    return moved;
}

// A record of the ready pipe: its tag, then the value, little-endian.
void EncodeRecord(char tag, uint32_t value, char (&record)[kReadyRecordSize]) {
    record[0] = tag;
    for (size_t i = 0; i < 4; ++i) {
        record[1 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// In the forked children only async-signal-safe calls are made.
void WriteRecord(int fd, char tag, uint32_t value) {
    char record[kReadyRecordSize];
    EncodeRecord(tag, value, record);
    (void)!::write(fd, record, sizeof(record));
}

[[noreturn]] void RunProgram(const char* program, char* const* argv, char* const* envp, int nullFd, int logFd,
                             int readyFd) {
    ::dup2(nullFd, 0);
    ::dup2(logFd >= 0 ? logFd : nullFd, 1);
    ::dup2(logFd >= 0 ? logFd : nullFd, 2);
    ::dup2(readyFd, kServiceReadyFd);
    if (::close_range(kServiceReadyFd + 1, ~0U, 0) != 0) {
        for (int fd = kServiceReadyFd + 1; fd < 4096; ++fd) {
            ::close(fd);
        }
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) {
            ::sigaction(sig, &action, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    (void)!::chdir("/");
    // What a service makes in the machine root is the group's to share, whoever started it and with whatever
    // umask: files 0660, folders 0770, as the platform's own files are (a log opened with 0666 included).
    ::umask(0007);
    ::execve(program, argv, envp);
    WriteRecord(kServiceReadyFd, kReadyTagExecFailed, static_cast<uint32_t>(errno));
    ::_exit(127);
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
    // Everything the children need is prepared here: after fork they only make system calls.
    std::vector<std::string> argvCopy = request.argv;
    std::vector<std::string> envCopy = request.environment;
    std::vector<char*> argv;
    for (std::string& arg : argvCopy) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : envCopy) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return kErrorNoSystemResources;
    }
    UniqueFd readEnd(MoveHigh(ends[0]));
    UniqueFd writeEnd(MoveHigh(ends[1]));
    UniqueFd nullFd(MoveHigh(::open("/dev/null", O_RDWR | O_CLOEXEC)));
    UniqueFd logFd;
    if (!request.logPath.empty()) {
        logFd.Reset(MoveHigh(::open(request.logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660)));
        if (!logFd.Valid()) {
            OutputDebugLine("[services] cannot open the log \"" + request.logPath + "\": " + std::strerror(errno));
        } else {
            ::fchmod(logFd.Get(), 0660); // machine files are group-writable (the umask would narrow it)
        }
    }
    if (!readEnd.Valid() || !writeEnd.Valid() || !nullFd.Valid()) {
        return kErrorNoSystemResources;
    }

    pid_t intermediate = ::fork();
    if (intermediate < 0) {
        return kErrorNoSystemResources;
    }
    if (intermediate == 0) {
        ::setsid();
        pid_t child = ::fork();
        if (child < 0) {
            WriteRecord(writeEnd.Get(), kReadyTagForkFailed, static_cast<uint32_t>(errno));
            ::_exit(1);
        }
        if (child == 0) {
            RunProgram(request.program.c_str(), argv.data(), envp.data(), nullFd.Get(), logFd.Get(), writeEnd.Get());
        }
        WriteRecord(writeEnd.Get(), kReadyTagPid, static_cast<uint32_t>(child));
        ::_exit(0);
    }
    writeEnd.Reset();
    nullFd.Reset();
    logFd.Reset();
    pipe_ = std::move(readEnd);
    buffered_.clear();

    // The intermediate process ends right after reporting; the exec's failure, when it comes, stays buffered.
    // It may come first: it is held aside until the pid is known, then put back before anything read after it.
    uint32_t result = kErrorNoSystemResources;
    std::string early;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPidReportTimeoutMs);
    for (;;) {
        int left = MsUntil(deadline);
        char tag = 0;
        uint32_t value = 0;
        bool closed = false;
        if (left <= 0 || !NextRecord(&tag, &value, left, &closed)) {
            if (!closed) {
                ::kill(intermediate, SIGKILL);
            }
            break;
        }
        if (tag == kReadyTagPid) {
            *pid = static_cast<pid_t>(value);
            result = kErrorSuccess;
            break;
        }
        if (tag == kReadyTagForkFailed) {
            break;
        }
        // Another record (an exec failure) arrived first: keep it for WaitForConnection. Not in buffered_,
        // where the next NextRecord would take it again instead of reading on.
        char record[kReadyRecordSize];
        EncodeRecord(tag, value, record);
        early.append(record, sizeof(record));
    }
    buffered_.insert(0, early);
    int status = 0;
    while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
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
