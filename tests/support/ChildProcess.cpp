/*
 * Starts programs for tests and collects their exit codes. The constructor forks and returns only
 * when the program has been executed or has failed to, which it learns through a close-on-exec
 * pipe. Wait and Running both reap the child and leave the result in reaped_ and status_, which
 * Kill and the destructor check before they signal. RunProgram wraps one such child, with its
 * standard output sent to a temporary file.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kyvtest {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& extraEnv, const std::string& stdoutFile) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Inherited entries that extraEnv replaces are left out, so the new value is not shadowed
        // by an earlier one of the same name.
        if (extraEnv.count(name) == 0) {
            env.push_back(entry);
        }
    }
    for (const auto& kv : extraEnv) {
        env.push_back(kv.first + "=" + kv.second);
    }
    std::vector<char*> argv;
    std::string argv0 = program;
    argv.push_back(argv0.data());
    std::vector<std::string> argsCopy = args;
    for (auto& a : argsCopy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    // A successful exec closes the write end and the parent reads end of file; a failed one sends
    // errno through it first.
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        ::close(errPipe[0]);
        // The child ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Catches a parent that ended before the death signal was set up.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        // Only standard output is redirected; standard error stays the test's own.
        if (!stdoutFile.empty()) {
            int fd = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::close(fd);
            }
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        int err = errno;
        (void)!::write(errPipe[1], &err, sizeof(err));
        ::_exit(127);
    }
    ::close(errPipe[1]);
    int err = 0;
    ssize_t n = ::read(errPipe[0], &err, sizeof(err));
    ::close(errPipe[0]);
    if (n == sizeof(err)) {
        int status;
        ::waitpid(pid_, &status, 0);
        // The child is reaped here because the destructor does not run for an object whose
        // constructor throws.
        reaped_ = true;
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(err));
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int status;
        ::waitpid(pid_, &status, 0);
    }
}

// Polls every 2 ms and checks the child before the deadline, so a timeout of 0 still notices one
// that has ended. After a timeout the child runs on and *exitCode is unchanged.
bool ChildProcess::Wait(int timeoutMs, int* exitCode) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped_) {
        pid_t r = ::waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (exitCode != nullptr) {
        *exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    return true;
}

// Signals the child alone, not the process group it leads.
void ChildProcess::Kill(int signal) {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, signal);
    }
}

bool ChildProcess::Running() {
    if (reaped_) {
        return false;
    }
    // This may reap the child; the status is kept so that a later Wait can still report the exit
    // code.
    pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        return false;
    }
    return true;
}

// Returns -1 on a timeout; a program that cannot be started throws from the ChildProcess
// constructor.
int RunProgram(const std::string& program, const std::vector<std::string>& args, int timeoutMs, std::string* output,
               const std::map<std::string, std::string>& extraEnv) {
    std::string outFile;
    if (output != nullptr) {
        char name[] = "/tmp/kyvout.XXXXXX";
        int fd = ::mkstemp(name);
        if (fd >= 0) {
            ::close(fd);
        }
        outFile = name;
    }
    int code = -1;
    {
        // The inner scope ends the child before its output is read: after a timeout, the
        // destructor kills and reaps it.
        ChildProcess child(program, args, extraEnv, outFile);
        if (!child.Wait(timeoutMs, &code)) {
            code = -1;
        }
    }
    if (output != nullptr) {
        std::ifstream in(outFile);
        std::stringstream ss;
        ss << in.rdbuf();
        *output = ss.str();
        ::unlink(outFile.c_str());
    }
    return code;
}

} // namespace kyvtest
