#include "JobFilter.h"

#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/ProcessHandle.h"
#include "platform/WinError.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace spooler {

namespace {

std::vector<char> CString(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

// Waits for the child to end for at most timeoutMs; true with its wait status.
bool WaitChild(pid_t pid, uint32_t timeoutMs, int* status) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const ProcessHandle handle = ProcessHandle::Open(pid);
    if (handle.Valid()) {
        for (;;) {
            pid_t done = ::waitpid(pid, status, WNOHANG);
            if (done == pid) {
                return true;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            handle.WaitEnd(static_cast<int>(left.count()));
        }
    }
    // Kernels without process descriptors: look every 10 ms.
    for (;;) {
        if (::waitpid(pid, status, WNOHANG) == pid) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

JobFilter::JobFilter(DriverRecord driver, JobRecord job, std::string jobFolder, std::string outputPath)
    : driver_(std::move(driver)), job_(std::move(job)), jobFolder_(std::move(jobFolder)),
      outputPath_(std::move(outputPath)) {}

std::string JobFilter::ProgramPath(const std::string& filter) {
    std::string normalized = NormalizePath(filter);
    if (!normalized.empty() && normalized.front() == '/') {
        return normalized;
    }
    std::string name = normalized;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".exe") != 0) {
        name += ".exe";
    }
    return ProgramFile(name);
}

bool JobFilter::Run(uint32_t* error, std::string* message) {
    std::string program = ProgramPath(driver_.filter);
    if (driver_.filter.empty() || ::access(program.c_str(), X_OK) != 0) {
        *error = kErrorFileNotFound;
        *message = "the filter program \"" + program + "\" of driver \"" + driver_.name + "\" cannot be run";
        return false;
    }

    // Argument vector and environment, all prepared before fork.
    std::vector<std::vector<char>> argStore;
    argStore.push_back(CString(program));
    for (const std::string& argument : driver_.filterArguments) {
        argStore.push_back(CString(argument));
    }
    argStore.push_back(CString(jobFolder_));
    std::vector<char*> argv;
    for (auto& argument : argStore) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const char* ownNames[] = {
        "KYVERN_JOB_ID=", "KYVERN_PRINTER=", "KYVERN_DOCUMENT=", "KYVERN_USER=", "KYVERN_DEVMODE="};
    std::vector<std::vector<char>> envStore;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const char* own : ownNames) {
            replaced = replaced || std::strncmp(*entry, own, std::strlen(own)) == 0;
        }
        if (!replaced) {
            envStore.push_back(CString(*entry));
        }
    }
    envStore.push_back(CString("KYVERN_JOB_ID=" + std::to_string(job_.id)));
    envStore.push_back(CString("KYVERN_PRINTER=" + job_.printer));
    envStore.push_back(CString("KYVERN_DOCUMENT=" + job_.document));
    envStore.push_back(CString("KYVERN_USER=" + job_.user));
    envStore.push_back(CString("KYVERN_DEVMODE=" + JoinPath(jobFolder_, "devmode.bin")));
    std::vector<char*> envp;
    for (auto& entry : envStore) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int out = ::open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (out < 0) {
        *error = kErrorCantWrite;
        *message = "cannot create the job stream file \"" + outputPath_ + "\": " + std::strerror(errno);
        return false;
    }
    std::string logPath = JoinPath(LogFolder(), "spooler-filter.log");
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
    ShareMachineFile(log);
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(null >= 0 ? null : 0, 0);
        ::dup2(out, 1);
        ::dup2(log >= 0 ? log : out, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    if (log >= 0) {
        ::close(log);
    }
    if (null >= 0) {
        ::close(null);
    }
    if (pid < 0) {
        *error = kErrorNoSystemResources;
        *message = std::string("cannot start the filter: ") + std::strerror(errno);
        return false;
    }
    int status = 0;
    if (!WaitChild(pid, driver_.filterTimeoutMs, &status)) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        *error = kErrorTimeout;
        *message = "the filter \"" + program + "\" did not finish within " + std::to_string(driver_.filterTimeoutMs) +
                   " ms and was stopped";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return true;
    }
    *error = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? kErrorFileNotFound : kErrorGenFailure;
    *message = WIFEXITED(status)
                   ? "the filter \"" + program + "\" ended with exit code " + std::to_string(WEXITSTATUS(status))
                   : "the filter \"" + program + "\" was ended by signal " + std::to_string(WTERMSIG(status));
    return false;
}

} // namespace spooler
} // namespace platform
