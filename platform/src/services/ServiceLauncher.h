#pragma once
// Starts a service's program detached (platform::Process): through an intermediate process that opens a new
// session and exits, so the program is nobody's child here and never a zombie of the controller. Standard
// input is /dev/null, output and error go to the log file, every other descriptor is closed except the ready
// pipe (fd 3), signal dispositions and mask are reset, the working folder is "/", the umask 0007. The ready
// pipe carries the dispatcher's "connected" report (ServiceEnvironment.h); a program that cannot be run is
// reported as a failed exec.
// One object a start; not thread-safe; the pipe is closed with the object.
#include "platform/UniqueFd.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {
namespace services {

struct LaunchRequest {
    std::vector<std::string> argv;                  // argv[0], the program's path, included
    std::map<std::string, std::string> environment; // set on top of the caller's (a value replaces an inherited one)
    std::string logPath;                            // output and error; /dev/null when empty or it cannot be opened
};

class ServiceLauncher {
public:
    enum class Outcome { Connected, ExecFailed, Exited, TimedOut };

    ServiceLauncher() = default;
    ServiceLauncher(const ServiceLauncher&) = delete;
    ServiceLauncher& operator=(const ServiceLauncher&) = delete;

    // Starts the program; returns once it has been exec'd, or could not be (then WaitForConnection reports
    // the failed exec, *pid the process made for it or 0). A platform code: kErrorNoSystemResources when a pipe
    // or process cannot be made.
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
