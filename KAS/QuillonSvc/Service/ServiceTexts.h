#pragma once
// The texts of the service frame: command-line switches, the debug-log switch and the print-log lines.
#include <cstddef>
#include <cstdint>

namespace quillon {

// Command-line switches (compared without case).
constexpr const char16_t* kSwitchInstall = u"-i";
constexpr const char16_t* kSwitchInstallAuto = u"-ia";
constexpr const char16_t* kSwitchUninstall = u"-u";
constexpr const char16_t* kSwitchStart = u"-start";
constexpr const char16_t* kSwitchStop = u"-stop";
constexpr const char16_t* kSwitchConsole = u"-csl";

// The first argument is kept when shorter than this (UTF-16 units with the terminator), else taken as "".
constexpr size_t kCommandCapacity = 256;

// DWORD under HKEY_LOCAL_MACHINE that switches the debug log on (not 0) or off.
constexpr const char16_t* kDebugSwitchKey = u"Software\\Kyvern Duvo Printer";
constexpr const char16_t* kDebugSwitchValue = u"KASQLS";
// The base library's log level while the debug log is on.
constexpr int kBaseLibraryLogLevel = 6;

// Print-log lines of the service's start and end.
constexpr const char16_t* kPrintLogStarting = u"Starting Quillon Service -------->>>>>>>";
constexpr const char16_t* kPrintLogEnding = u"Ending   Quillon Service -------->>>>>>>";

// The pause between the global notification supervisor and the printer connection manager at start.
constexpr unsigned kStartPauseMs = 2500;

// Service status wait hints (milliseconds).
constexpr unsigned kWaitHintRegistered = 3000;
constexpr unsigned kWaitHintStarting = 60000;
constexpr unsigned kWaitHintStopping = 30000;

// The service's own exit code when a part of the start did not start.
constexpr uint32_t kExitPartNotStarted = 1;

// How the -start and -stop operations wait: a pause of a tenth of the wait hint within these bounds, and the
// longest wait for a stop.
constexpr unsigned kMinimumPauseMs = 1000;
constexpr unsigned kMaximumPauseMs = 10000;
constexpr unsigned kStopTimeoutMs = 30000;

} // namespace quillon
