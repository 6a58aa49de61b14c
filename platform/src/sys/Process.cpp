#include "platform/Process.h"

#include "platform/UniqueFd.h"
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

// Descriptors the child reads from are moved to this number or above, clear of 0 to 9 that it sets up.
constexpr int kHighFd = 10;
// The lowest number a descriptor may be handed on under.
constexpr int kFirstHandedOn = 3;

void Report(int fd, int32_t tag, int32_t value) {
    unsigned char record[8];
    std::memcpy(record, &tag, 4);
    std::memcpy(record + 4, &value, 4);
    ssize_t n;
    do {
        n = ::write(fd, record, sizeof(record));
    } while (n < 0 && errno == EINTR);
}

// Strings and the null-terminated pointer array execve takes, made before fork.
class StringVector {
public:
    explicit StringVector(std::vector<std::string> strings) : strings_(std::move(strings)) {
        for (std::string& text : strings_) {
            pointers_.push_back(&text[0]);
        }
        pointers_.push_back(nullptr);
    }
    char* const* Get() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// The caller's environment with the options' variables set on top (a value replaces an inherited one).
std::vector<std::string> EnvironmentFor(const ProcessOptions& options) {
    std::vector<std::string> entries;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string entry = *e;
        if (options.environment.count(entry.substr(0, entry.find('='))) == 0) {
            entries.push_back(entry);
        }
    }
    for (const auto& kv : options.environment) {
        entries.push_back(kv.first + "=" + kv.second);
    }
    return entries;
}

// Everything the child needs, prepared before fork: after fork only async-signal-safe calls are made.
struct ChildPlan {
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* workingFolder = nullptr;
    int standard[3] = {-1, -1, -1};            // what becomes 0, 1 and 2; -1 keeps the caller's
    std::vector<std::pair<int, int>> handedOn; // (descriptor, number in the program)
    bool detached = false;
    bool ownGroup = false;
    int fileMask = -1;
    int maxFd = 1024;
};

// The plan of a start but for its descriptors (StartDescriptors); the strings stay the caller's.
ChildPlan PlanFor(const std::string& path, const StringVector& arguments, const StringVector& environment,
                  const ProcessOptions& options) {
    ChildPlan plan;
    plan.path = path.c_str();
    plan.argv = arguments.Get();
    plan.envp = environment.Get();
    plan.workingFolder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();
    plan.detached = options.detached;
    plan.ownGroup = options.ownProcessGroup;
    plan.fileMask = options.fileMask;
    long maxFd = ::sysconf(_SC_OPEN_MAX);
    plan.maxFd = maxFd > 0 && maxFd < 65536 ? static_cast<int>(maxFd) : 65536;
    return plan;
}

// Puts fd on target without close-on-exec (dup2 onto itself would keep the flag).
void MoveTo(int fd, int target) {
    if (fd == target) {
        ::fcntl(fd, F_SETFD, 0);
    } else {
        ::dup2(fd, target);
    }
}

void ResetSignals() {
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
}

void SetUpDescriptors(const ChildPlan& plan) {
    for (int target = 0; target < 3; ++target) {
        if (plan.standard[target] >= 0) {
            MoveTo(plan.standard[target], target);
        }
    }
    // No descriptor of the caller reaches the program, whoever opened it without close-on-exec, but the ones
    // handed on.
    if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
        for (int fd = 3; fd < plan.maxFd; ++fd) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    for (const auto& handed : plan.handedOn) {
        MoveTo(handed.first, handed.second);
    }
}

[[noreturn]] void RunChild(const ChildPlan& plan, int reportFd) {
    ResetSignals();
    if (plan.ownGroup) {
        ::setpgid(0, 0);
    }
    SetUpDescriptors(plan);
    if (plan.workingFolder != nullptr && ::chdir(plan.workingFolder) != 0) {
        Report(reportFd, kReportChdirFailed, errno);
        ::_exit(127);
    }
    if (plan.fileMask >= 0) {
        ::umask(static_cast<mode_t>(plan.fileMask));
    }
    ::execve(plan.path, plan.argv, plan.envp);
    Report(reportFd, kReportExecFailed, errno);
    ::_exit(127);
}

// The detached start's middle process: its own session, and a grandchild so that the program is not our
// child (when it ends the system collects it, and it outlives us).
[[noreturn]] void RunDetaching(const ChildPlan& plan, int reportFd) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild < 0) {
        Report(reportFd, kReportForkFailed, errno);
        ::_exit(1);
    }
    if (grandchild == 0) {
        RunChild(plan, reportFd);
    }
    Report(reportFd, kReportPid, grandchild);
    ::_exit(0);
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

// Fills *failure and the caller's last error; returns null for Start to return.
std::unique_ptr<Process> Failed(ProcessStartFailure* failure, ProcessStartFailure what) {
    SetLastError(what.error);
    if (failure != nullptr) {
        *failure = what;
    }
    return nullptr;
}

ProcessStartFailure SystemFailure(int systemError) {
    return ProcessStartFailure{ErrorFromErrno(systemError), systemError, false, -1};
}

// The program's path (argv[0] looked up), or the failure: kErrorFileNotFound, or kErrorAccessDenied for a
// named file that is no executable program.
bool FindProgramOf(const std::vector<std::string>& argv, std::string* path, ProcessStartFailure* failure) {
    if (argv.empty() || argv[0].empty()) {
        *failure = ProcessStartFailure{kErrorInvalidParameter, 0, false, -1};
        return false;
    }
    *path = FindProgram(argv[0]);
    if (!path->empty()) {
        return true;
    }
    struct stat st;
    bool exists = argv[0].find('/') != std::string::npos && ::stat(argv[0].c_str(), &st) == 0;
    *failure =
        ProcessStartFailure{exists ? kErrorAccessDenied : kErrorFileNotFound, exists ? EACCES : ENOENT, true, -1};
    return false;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A copy of the caller's descriptor at kHighFd or above, close-on-exec: the child's own numbers (0 to 9)
// never overwrite it before it is moved.
int Lifted(int fd) {
    return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, kHighFd);
}

// The descriptors of one start, held until it is over: the sources of the child's standard descriptors and
// of the ones handed on, and the report pipe. Open() fills the plan; false with errno set when one fails.
class StartDescriptors {
public:
    bool Open(const ProcessOptions& options, ChildPlan* plan) {
        return OpenStandard(options, plan) && OpenHandedOn(options, plan) && OpenReportPipe();
    }
    int ReportRead() const { return reportRead_.Get(); }
    int ReportWrite() const { return reportWrite_.Get(); }
    void CloseReportWrite() { reportWrite_.Reset(); }

private:
    bool Hold(int fd, int* into) {
        if (fd < 0) {
            return false;
        }
        held_.emplace_back(fd);
        *into = fd;
        return true;
    }

    bool OpenStandard(const ProcessOptions& options, ChildPlan* plan) {
        int devNull = -1;
        int output = -1;
        if (!Hold(Lifted(UniqueFd(::open("/dev/null", O_RDWR | O_CLOEXEC)).Get()), &devNull)) {
            return false;
        }
        if (!options.outputFile.empty()) {
            UniqueFd file(::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660));
            if (!Hold(Lifted(file.Get()), &output)) {
                return false;
            }
        }
        const int given[3] = {options.standardInput, options.standardOutput, options.standardError};
        for (int target = 0; target < 3; ++target) {
            int fallback = target == 0 ? -1 : output;
            if (fallback < 0 && options.detached) {
                fallback = devNull;
            }
            plan->standard[target] = fallback;
            if (given[target] >= 0 && !Hold(Lifted(given[target]), &plan->standard[target])) {
                return false;
            }
        }
        return true;
    }

    bool OpenHandedOn(const ProcessOptions& options, ChildPlan* plan) {
        for (const auto& handed : options.inheritedDescriptors) {
            int source = -1;
            if (!Hold(Lifted(handed.second), &source)) {
                return false;
            }
            plan->handedOn.emplace_back(source, handed.first);
        }
        return true;
    }

    bool OpenReportPipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        UniqueFd read(ends[0]);
        UniqueFd write(ends[1]);
        reportRead_.Reset(Lifted(read.Get()));
        reportWrite_.Reset(Lifted(write.Get()));
        return reportRead_.Valid() && reportWrite_.Valid();
    }

    std::vector<UniqueFd> held_;
    UniqueFd reportRead_;
    UniqueFd reportWrite_;
};

// What the child side reported: the detached program's pid and, when the start failed, why.
struct ChildReport {
    int pid = -1;
    int32_t failure = 0;
    int32_t systemError = 0;
};

// Reads the report to its end (EOF: the program has been exec'd, or the child is gone).
ChildReport ReadReport(int fd, pid_t child, bool detached) {
    ChildReport report;
    report.pid = detached ? -1 : child;
    for (;;) {
        unsigned char record[8];
        ssize_t n = ::read(fd, record, sizeof(record));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof(record))) {
            return report;
        }
        int32_t tag;
        int32_t value;
        std::memcpy(&tag, record, 4);
        std::memcpy(&value, record + 4, 4);
        if (tag == kReportPid) {
            report.pid = value;
        } else {
            report.failure = tag;
            report.systemError = value;
        }
    }
}

void Reap(pid_t child) {
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// The failure of a start whose child side reported one, or that gave no program.
ProcessStartFailure ReportedFailure(const ChildReport& report) {
    ProcessStartFailure failure = SystemFailure(report.systemError);
    failure.pid = report.pid;
    if (report.failure == kReportChdirFailed) {
        failure.error = kErrorDirectory;
    } else if (report.failure == kReportExecFailed) {
        failure.programRefused = true;
    } else if (report.failure == 0) {
        failure = ProcessStartFailure{kErrorGenFailure, 0, false, report.pid};
    }
    return failure;
}

} // namespace

class Process::State {
public:
    std::mutex mutex;
    bool ended = false;
    int exitCode = kExitCodeUnknown;
    int endSignal = 0;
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
    ProcessStartFailure failure;
    std::unique_ptr<Process> process = Start(argv, options, &failure);
    if (!process && error != nullptr) {
        *error = failure.error;
    }
    return process;
}

std::unique_ptr<Process> Process::Start(const std::vector<std::string>& argv, const ProcessOptions& options,
                                        ProcessStartFailure* failure) {
    std::string path;
    ProcessStartFailure refused;
    if (!FindProgramOf(argv, &path, &refused)) {
        return Failed(failure, refused);
    }
    if (!options.workingFolder.empty() && !IsFolder(options.workingFolder)) {
        return Failed(failure, ProcessStartFailure{kErrorDirectory, ENOTDIR, false, -1});
    }
    // A descriptor handed on under 0 to 2 would replace a standard one, under 10 or more one of those the child
    // reads its set-up from.
    for (const auto& handed : options.inheritedDescriptors) {
        if (handed.first < kFirstHandedOn || handed.first >= kHighFd || handed.second < 0) {
            return Failed(failure, ProcessStartFailure{kErrorInvalidParameter, EINVAL, false, -1});
        }
    }
    const StringVector arguments(argv);
    const StringVector environment(EnvironmentFor(options));
    ChildPlan plan = PlanFor(path, arguments, environment, options);
    StartDescriptors descriptors;
    if (!descriptors.Open(options, &plan)) {
        return Failed(failure, SystemFailure(errno));
    }

    pid_t child = ::fork();
    if (child < 0) {
        return Failed(failure, SystemFailure(errno));
    }
    if (child == 0) {
        ::close(descriptors.ReportRead());
        if (options.detached) {
            RunDetaching(plan, descriptors.ReportWrite());
        }
        RunChild(plan, descriptors.ReportWrite());
    }
    descriptors.CloseReportWrite();
    const ChildReport report = ReadReport(descriptors.ReportRead(), child, options.detached);
    if (options.detached || report.failure != 0) {
        Reap(child);
    }
    if (report.failure != 0 || report.pid <= 0) {
        return Failed(failure, ReportedFailure(report));
    }
    return Started(report.pid, options.detached);
}

std::unique_ptr<Process> Process::Started(int pid, bool detached) {
    std::unique_ptr<Process> process(new Process());
    process->state_.reset(new State());
    process->pid_ = pid;
    process->detached_ = detached;
    process->handle_ = ProcessHandle::Open(pid);
    if (!process->handle_.Valid() && detached && errno == ESRCH) {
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

bool Process::CollectEnd() {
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
            state_->endSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
}

WaitResult Process::Wait(uint32_t timeoutMs, int* exitCode) {
    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs == kInfinite;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    while (!CollectEnd()) {
        int waitMs = -1;
        if (!infinite) {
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

int Process::EndSignal() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->endSignal;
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
