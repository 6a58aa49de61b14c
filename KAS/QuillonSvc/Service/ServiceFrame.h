#pragma once
// The frame of the centre service program: the program entry, the command line and the service run under the
// platform's service control (service main, control handler, status reports).
//
// Command line (first argument only, without case): "-i" / "-ia" install (demand / automatic start), "-u"
// remove, "-start" start and wait, "-stop" stop and wait, "-csl" run in the console until a key press (or
// SIGTERM / SIGINT); anything else runs as the service, which only works when the platform's service control
// started the program. Exit code 0 when the operation succeeded, 1 otherwise.
#include "Utility/DataMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// The whole program: creates the debug logger (switched by HKLM "Software\Kyvern Duvo Printer" "KASQLS"),
// runs the command of args[0] (args are argv[1..]) and returns the process exit code.
int ProgramEntry(const std::vector<std::u16string>& args);

// Reads the settings file and runs the command. 1 on success, 0 on failure (also when the settings file is
// missing, unreadable or has no usable "SvcName").
int ServiceMainProc(const std::u16string& command);

// The settings file beside the program, loaded, with its "SvcName": false when the file cannot be read or
// "SvcName" is absent or not set, or when read (may be null) stopped the reading.
bool LoadServiceSettings(utility::DataMapW* settings, std::u16string* serviceName,
                         utility::DataFileRead* read = nullptr);

// True when the debug-log switch is on (a missing key or value counts as off).
bool ReadDebugLogSwitch();

// The service main run by the control dispatcher (args[0] is the service name).
void ServiceMain(const std::vector<std::string>& args);

// The service's run: start sequence, wait for the stop control, stop sequence, with its status reports. A
// failure (an exception) on the way reports the service stopped with kErrorExceptionInService, so the
// service never stays start- or stop-pending. A second run on the machine reports stopped with
// kErrorServiceAlreadyRunning; a part that did not start stops the start, reported with
// kErrorServiceSpecificError and the service's own code kExitPartNotStarted.
void RunService(const utility::DataMapW& settings);

// The control handler: stop and shutdown report stop-pending and wake the run; other controls are ignored.
void ServiceCtrlHandler(uint32_t control);

// Sends the status: the state and wait hint given, accepted controls none while start-pending and stop
// otherwise, check point 0 for running and stopped and the next counter value otherwise. Nothing is sent
// once the stopped state has been reported.
void ReportServiceStatus(uint32_t state, uint32_t waitHintMs, uint32_t exitCode = 0, uint32_t serviceExitCode = 0);

} // namespace quillon
