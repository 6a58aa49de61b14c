#pragma once
// Starts a kyvern-emulator program for a test or a tool and always stops it: a private folder holds its
// ready file, control socket and output; the destructor ends the program (SIGTERM, then SIGKILL after a
// grace time) and removes the folder. The program is killed when the thread that started it ends (its
// parent-death signal), so a starter that is killed leaves no printer running.
//
// Not thread-safe: one owner thread. Start blocks until the printer listens or the time-out passes.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kyvemu {

struct EmulatorProcessOptions {
    // Path of the kyvern-emulator program. Empty: $KYV_TEST_BIN_DIR/kyvern-emulator, else kyvern-emulator
    // beside the running program, else in ../bin from it.
    std::string program;
    // Loopback address and port the printer listens on; port 0 takes any free one.
    std::string listen = "127.0.0.1:0";
    // Profile file applied over the built-in default (empty: the default alone).
    std::string profile;
    // Journal file the emulator appends to (empty: none).
    std::string journalFile;
    // Further arguments, passed as they are.
    std::vector<std::string> extraArgs;
    // How long Start waits for the printer to listen.
    int readyTimeoutMs = 10000;
};

class EmulatorProcess {
public:
    explicit EmulatorProcess(EmulatorProcessOptions options = EmulatorProcessOptions());
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Spawns the program and waits for its ready file. False with LastError() when it cannot be spawned,
    // ends before it is ready (ExitCode() then holds its exit code, ErrorOutput() what it wrote), or is not
    // ready in time (it is then killed).
    bool Start();
    // Ends the program: SIGTERM, then SIGKILL when it has not ended after timeoutMs. True when it ended by
    // itself with exit code 0. Safe to call when it is not running.
    bool Stop(int timeoutMs = 5000);
    // Whether the program is still running (reaps it when it has ended).
    bool IsRunning();
    // Waits up to timeoutMs for the program to end by itself; true when it has ended.
    bool WaitForExit(int timeoutMs);

    // The printer's "host:port", host and port (valid after a successful Start).
    const std::string& Address() const { return address_; }
    const std::string& Host() const { return host_; }
    uint16_t Port() const { return port_; }
    // The control channel's Unix socket path (connect an EmulatorControl to it).
    const std::string& ControlPath() const { return controlPath_; }
    pid_t Pid() const { return pid_; }
    // Exit code once the program has ended (128 + signal when killed); -1 before.
    int ExitCode() const { return exitCode_; }
    // What the program wrote to standard error so far.
    std::string ErrorOutput() const;
    const std::string& LastError() const { return lastError_; }

    // The default program path (see EmulatorProcessOptions::program).
    static std::string DefaultProgram();

private:
    bool Reap(bool wait);

    EmulatorProcessOptions options_;
    std::string folder_;
    std::string readyFile_;
    std::string controlPath_;
    std::string errorFile_;
    std::string address_;
    std::string host_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::string lastError_;
};

} // namespace kyvemu
