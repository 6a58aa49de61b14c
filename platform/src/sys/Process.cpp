#include "platform/Process.h"

#include "platform/WinError.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Records the child side sends on the report pipe: a tag and a value, 8 bytes, one write each (atomic on a
// pipe). The pipe is close-on-exec, so a successful exec ends the report with EOF.
constexpr int32_t kReportExecFailed = 'E';  // value: errno of execve
constexpr int32_t kReportChdirFailed = 'C'; // value: errno of chdir
constexpr int32_t kReportForkFailed = 'F';  // value: errno of the second fork (detached start)
constexpr int32_t kReportPid = 'P';         // value: pid of the detached program

void Report(int fd, int32_t tag, int32_t value) {
    unsigned char record[8];
    std::memcpy(record, &tag, 4);
    std::memcpy(record + 4, &value, 4);
    ssize_t n;
    do {
        n = ::write(fd, record, sizeof(record));
    } while (n < 0 && errno == EINTR);
}

// Everything the child needs, prepared before fork: after fork only async-signal-safe calls are made.
struct ChildPlan {
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* workingFolder = nullptr;
    int devNull = -1;
    int output = -1;
    bool detached = false;
    int maxFd = 1024;
};

// Puts fd on target without close-on-exec (dup2 onto itself would keep the flag).
void MoveTo(int fd, int target) {
    if (fd == target) {
        ::fcntl(fd, F_SETFD, 0);
    } else {
        ::dup2(fd, target);
    }
}

[[noreturn]] void RunChild(const ChildPlan& plan, int reportFd) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) {
            ::sigaction(sig, &dfl, nullptr); // ignored signals would stay ignored across exec
        }
    }
    if (plan.detached) {
        MoveTo(plan.devNull, 0);
    }
    if (plan.output >= 0) {
        MoveTo(plan.output, 1);
        MoveTo(plan.output, 2);
    } else if (plan.detached) {
        MoveTo(plan.devNull, 1);
        MoveTo(plan.devNull, 2);
    }
    if (plan.workingFolder != nullptr && ::chdir(plan.workingFolder) != 0) {
        Report(reportFd, kReportChdirFailed, errno);
        ::_exit(127);
    }
    // No descriptor of the caller reaches the program, whoever opened it without close-on-exec.
    if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
        for (int fd = 3; fd < plan.maxFd; ++fd) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    ::execve(plan.path, plan.argv, plan.envp);
    Report(reportFd, kReportExecFailed, errno);
    ::_exit(127);
}

uint32_t ErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EISDIR:
        return kErrorAccessDenied;
    case ENOEXEC:
    case ELIBBAD:
        return kErrorBadExeFormat;
    case ENOMEM:
    case EAGAIN:
        return kErrorNotEnoughMemory;
    case E2BIG:
        return kErrorInvalidParameter;
    default:
        return kErrorGenFailure;
    }
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return kExitCodeUnknown;
}

} // namespace

class Process::State {
public:
    std::mutex mutex;
    bool ended = false;
    int exitCode = kExitCodeUnknown;
};

std::string FindProgram(const std::string& name) {
    if (name.empty()) {
        return std::string();
    }
    if (name.find('/') != std::string::npos) {
        return IsExecutableFile(name) ? name : std::string();
    }
    const char* pathVariable = std::getenv("PATH");
    std::string path = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string folder = path.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

std::unique_ptr<Process> Process::Start(const std::vector<std::string>& argv, const ProcessOptions& options,
                                        uint32_t* error) {
    auto fail = [&](uint32_t code) -> std::unique_ptr<Process> {
        if (error != nullptr) {
            *error = code;
        }
        SetLastError(code);
        return nullptr;
    };
    if (argv.empty() || argv[0].empty()) {
        return fail(kErrorInvalidParameter);
    }
    std::string path = FindProgram(argv[0]);
    if (path.empty()) {
        struct stat st;
        bool exists = argv[0].find('/') != std::string::npos && ::stat(argv[0].c_str(), &st) == 0;
        return fail(exists ? kErrorAccessDenied : kErrorFileNotFound);
    }
    if (!options.workingFolder.empty()) {
        struct stat st;
        if (::stat(options.workingFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return fail(kErrorDirectory);
        }
    }

    std::vector<std::string> argvStrings = argv;
    std::vector<char*> argvPointers;
    for (std::string& a : argvStrings) {
        argvPointers.push_back(&a[0]);
    }
    argvPointers.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string entry = *e;
        if (options.environment.count(entry.substr(0, entry.find('='))) == 0) {
            envStrings.push_back(entry);
        }
    }
    for (const auto& kv : options.environment) {
        envStrings.push_back(kv.first + "=" + kv.second);
    }
    std::vector<char*> envPointers;
    for (std::string& e : envStrings) {
        envPointers.push_back(&e[0]);
    }
    envPointers.push_back(nullptr);

    ChildPlan plan;
    plan.path = path.c_str();
    plan.argv = argvPointers.data();
    plan.envp = envPointers.data();
    plan.workingFolder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();
    plan.detached = options.detached;
    long maxFd = ::sysconf(_SC_OPEN_MAX);
    plan.maxFd = maxFd > 0 && maxFd < 65536 ? static_cast<int>(maxFd) : 65536;

    struct Fd {
        int fd = -1;
        ~Fd() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } devNull, output, reportRead, reportWrite;
    devNull.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull.fd < 0) {
        return fail(ErrorFromErrno(errno));
    }
    plan.devNull = devNull.fd;
    if (!options.outputFile.empty()) {
        output.fd = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
        if (output.fd < 0) {
            return fail(ErrorFromErrno(errno));
        }
        plan.output = output.fd;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return fail(ErrorFromErrno(errno));
    }
    reportRead.fd = pipeFds[0];
    reportWrite.fd = pipeFds[1];

    pid_t pid = ::fork();
    if (pid < 0) {
        return fail(ErrorFromErrno(errno));
    }
    if (pid == 0) {
        ::close(reportRead.fd);
        if (options.detached) {
            // Own session, and a grandchild so that the program is not our child: when it ends the system
            // collects it, and it outlives us.
            ::setsid();
            pid_t grandchild = ::fork();
            if (grandchild < 0) {
                Report(reportWrite.fd, kReportForkFailed, errno);
                ::_exit(1);
            }
            if (grandchild > 0) {
                Report(reportWrite.fd, kReportPid, grandchild);
                ::_exit(0);
            }
        }
        RunChild(plan, reportWrite.fd);
    }
    ::close(reportWrite.fd);
    reportWrite.fd = -1;

    int32_t failure = 0;
    int32_t failureValue = 0;
    pid_t programPid = options.detached ? -1 : pid;
    for (;;) {
        unsigned char record[8];
        ssize_t n = ::read(reportRead.fd, record, sizeof(record));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof(record))) {
            break; // EOF: the program has been exec'd (or the child is gone)
        }
        int32_t tag;
        int32_t value;
        std::memcpy(&tag, record, 4);
        std::memcpy(&value, record + 4, 4);
        if (tag == kReportPid) {
            programPid = value;
        } else {
            failure = tag;
            failureValue = value;
        }
    }
    if (options.detached || failure != 0) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (failure == kReportChdirFailed) {
        return fail(kErrorDirectory);
    }
    if (failure != 0) {
        return fail(ErrorFromErrno(failureValue));
    }
    if (programPid <= 0) {
        return fail(kErrorGenFailure);
    }

    std::unique_ptr<Process> process(new Process());
    process->state_.reset(new State());
    process->pid_ = programPid;
    process->detached_ = options.detached;
    process->handle_ = ProcessHandle::Open(programPid);
    if (!process->handle_.Valid() && options.detached && errno == ESRCH) {
        process->state_->ended = true; // already ended and collected by the system
    }
    return process;
}

Process::~Process() {
    if (!detached_ && state_ && !state_->ended && pid_ > 0) {
        int status;
        ::waitpid(pid_, &status, WNOHANG); // collects a program that has already ended
    }
}

WaitResult Process::Wait(uint32_t timeoutMs, int* exitCode) {
    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs == kInfinite;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    // Collects the end if it has happened: true when the program has ended.
    auto check = [&]() -> bool {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->ended) {
            return true;
        }
        if (!detached_) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                state_->ended = true;
                state_->exitCode = ExitCodeOf(status);
            } else if (r < 0 && errno == ECHILD) {
                state_->ended = true; // collected elsewhere (a SIGCHLD handler): the code is lost
            }
        } else if (handle_.Valid()) {
            // Not our child: the handle turns readable when it ends; the status is the system's.
            if (handle_.WaitEnd(0) == ProcessHandle::Wait::Ended) {
                state_->ended = true;
            }
        } else if (::kill(pid_, 0) != 0 && errno == ESRCH) {
            state_->ended = true;
        }
        return state_->ended;
    };
    for (;;) {
        if (check()) {
            break;
        }
        int waitMs;
        if (infinite) {
            waitMs = -1;
        } else {
            auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            if (leftUs <= 0) {
                return WaitResult::StillRunning;
            }
            auto left = (leftUs + 999) / 1000; // rounded up: the wait never ends before the time-out
            waitMs = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        }
        if (handle_.Valid()) {
            if (handle_.WaitEnd(waitMs) == ProcessHandle::Wait::Failed) {
                return WaitResult::Failed;
            }
        } else {
            // No process handle on this kernel: look again after a short pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs < 0 || waitMs > 5 ? 5 : waitMs));
        }
    }
    if (exitCode != nullptr) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        *exitCode = detached_ ? kExitCodeUnknown : state_->exitCode;
    }
    return WaitResult::Exited;
}

bool Process::IsRunning() {
    return Wait(0) == WaitResult::StillRunning;
}

bool Process::SendSignal(int signal) {
    if (!IsRunning()) {
        return false;
    }
    if (handle_.Valid()) {
        // Through the handle the signal can never reach another process that reused the pid.
        return handle_.Signal(signal);
    }
    return ::kill(pid_, signal) == 0;
}

bool Process::Terminate() {
    return SendSignal(SIGTERM);
}

bool Process::Kill() {
    return SendSignal(SIGKILL);
}

} // namespace platform
