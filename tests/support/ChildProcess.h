#pragma once
// A program a test starts and always stops: the destructor kills (SIGKILL) and reaps a child still running, and
// the child is killed when the thread that started it ends (its parent-death signal), however the test ends.
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kyvtest {

class ChildProcess {
public:
    // Starts program with the arguments (argv[0] is the program) and the test's environment plus extra.
    // stdoutFile, when given, receives the child's standard output. Throws when the program cannot start.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& extraEnv = {}, const std::string& stdoutFile = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // Waits up to timeoutMs for the child to end; true with its exit code (128 + signal when killed).
    bool Wait(int timeoutMs, int* exitCode);
    void Kill(int signal);
    bool Running();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// Runs a program to its end (bounded by timeoutMs, then killed) and returns its exit code, -1 on time-out.
int RunProgram(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
               std::string* output = nullptr, const std::map<std::string, std::string>& extraEnv = {});

} // namespace kyvtest
