#pragma once
// Starts a service's program detached: through an intermediate process that opens a new session and exits,
// so the program is nobody's child here and never a zombie of the controller. Standard input is /dev/null,
// output and error go to the log file, every other descriptor is closed except the ready pipe (fd 3), signal
// dispositions and mask are reset, the working folder is "/". The ready pipe carries the pid, a failed exec's
// errno, and the dispatcher's "connected" report (ServiceEnvironment.h).
// One object a start; not thread-safe; the pipe is closed with the object.
#include "platform/UniqueFd.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {
namespace services {

struct LaunchRequest {
    std::string program;
    std::vector<std::string> argv;        // argv[0] included
    std::vector<std::string> environment; // "NAME=value" entries, complete
    std::string logPath;                  // output and error; /dev/null when empty or it cannot be opened
};

class ServiceLauncher {
public:
    enum class Outcome { Connected, ExecFailed, Exited, TimedOut };

    ServiceLauncher() = default;
    ServiceLauncher(const ServiceLauncher&) = delete;
    ServiceLauncher& operator=(const ServiceLauncher&) = delete;

    // Forks and execs; returns once the program's pid is known (its exec may still fail). A platform code:
    // kErrorNoSystemResources when a pipe or process cannot be made.
    uint32_t Launch(const LaunchRequest& request, pid_t* pid);

    // Waits for the program to report through its dispatcher, for its exec to fail (*execErrno) or for the
    // pipe to close without a report (the program ended or gave up the descriptor).
    Outcome WaitForConnection(uint32_t timeoutMs, int* execErrno);

private:
    bool NextRecord(char* tag, uint32_t* value, int timeoutMs, bool* closed);

    UniqueFd pipe_;
    std::string buffered_;
};

// The platform code for an exec's errno (2, 5, 193, ...).
uint32_t ExecErrorToPlatform(int error);

} // namespace services
} // namespace platform
