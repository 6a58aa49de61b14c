#pragma once
// The command-line operations on the installed service, through the platform's service control: install
// ("-i", "-ia"), remove ("-u"), start and wait until it runs ("-start"), stop and wait until it has stopped
// ("-stop"). Each returns 1 on success, 0 on failure, and logs what happened with the error code of a failed
// call. They block the calling thread while they wait (bounded by the service's wait hints and 30 s for a stop).
#include <string>

namespace quillon {

// Installs the service under name (display name and description the name too) to run binaryPath without
// arguments, started on demand or, with autoStart, at the machine's start.
int InstallService(const std::string& binaryPath, const std::u16string& serviceName, bool autoStart);

// Removes the service; a running service is not stopped first (it is removed when it stops).
int UninstallService(const std::u16string& serviceName);

// Starts the service when it is stopped (waiting for a stop in progress first) and waits until it runs.
// 0 when it is already running, cannot be started or does not reach the running state.
int StartService(const std::u16string& serviceName);

// Stops the service and waits up to 30 s until it has stopped. 1 when it is (or already was) stopped.
int StopService(const std::u16string& serviceName);

// The pause between two state queries for a wait hint: a tenth of it, within 1000 and 10000 ms.
unsigned ServicePollPause(unsigned waitHintMs);

} // namespace quillon
