#pragma once
// Services: programs the layer installs, starts detached, controls and watches, kept in the services table of
// machine.db so that every process of the machine sees the same state. This header is the controller's side
// (install, remove, start, control, query, configure, start the auto-start services); the service program's
// side (dispatcher, control handler, status reports) is ServiceDispatcher.h.
//
// Names are compared without case (registry::FoldName) and keep their case for display. Installing, removing,
// starting, controlling (other than interrogating) and configuring need an administrator
// (platform::IsAdministrator(), else kErrorAccessDenied = 5); querying and listing are open to every user.
// Every call returns a platform error code (kErrorSuccess = 0), also left as the thread's last error
// (platform::GetLastError), never throws, and is thread-safe.
//
// A started service runs as the user who started it, in its own session, with standard input on /dev/null,
// standard output and error appended to <root>/log/service-<name>.log (characters of the name other than
// letters, digits, "-", "_" and "." written "_"), no other descriptor, default signal handling and "/" as its
// working folder. It gets the starter's environment. A service whose process has ended
// without reporting "stopped" (killed, crashed) is seen stopped with exit code kErrorProcessAborted (1067); the
// process is recognised by its pid and its start time, so a reused pid does not pass for it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace services {

// Service states, as the service reports them.
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStartPending = 2;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;
constexpr uint32_t kServiceContinuePending = 5;
constexpr uint32_t kServicePausePending = 6;
constexpr uint32_t kServicePaused = 7;

// Control codes; 128..255 are the service's own.
constexpr uint32_t kControlStop = 1;
constexpr uint32_t kControlPause = 2;
constexpr uint32_t kControlContinue = 3;
constexpr uint32_t kControlInterrogate = 4;
constexpr uint32_t kControlShutdown = 5;

// Bits of the accepted-controls mask.
constexpr uint32_t kAcceptStop = 0x1;
constexpr uint32_t kAcceptPauseContinue = 0x2;
constexpr uint32_t kAcceptShutdown = 0x4;

// The one service type: a program of its own.
constexpr uint32_t kServiceWin32OwnProcess = 0x10;

// How long StartService waits for the program to reach its dispatcher, and the wait hint the layer reports
// for a service that has not reported yet.
constexpr uint32_t kServiceConnectTimeoutMs = 30000;
constexpr uint32_t kServiceInitialWaitHintMs = 2000;
// How long a control waits for the service's handler to return.
constexpr uint32_t kServiceControlTimeoutMs = 30000;

enum class StartType : uint32_t { Auto = 2, Demand = 3, Disabled = 4 };

// The status record a service reports (field meanings as the designed platform's).
struct ServiceStatus {
    uint32_t serviceType = kServiceWin32OwnProcess;
    uint32_t currentState = kServiceStopped;
    uint32_t controlsAccepted = 0;
    uint32_t win32ExitCode = 0;
    uint32_t serviceSpecificExitCode = 0;
    uint32_t checkPoint = 0;
    uint32_t waitHint = 0;
};

// What a query tells beyond the status.
struct ServiceQuery {
    ServiceStatus status;
    uint32_t processId = 0; // 0 when stopped
    int64_t startedAt = 0;  // seconds since 1970 of the last start, 0 when never started
    bool deletePending = false;
};

struct ServiceConfig {
    std::string name;
    std::string displayName; // the name when empty at install
    std::string description;
    std::string program;                // absolute path of the program
    std::vector<std::string> arguments; // the program's arguments (argv[1..])
    StartType startType = StartType::Demand;
};

// Fields to change; the others are kept.
struct ServiceConfigChange {
    std::optional<StartType> startType;
    std::optional<std::string> displayName;
    std::optional<std::string> description;
    std::optional<std::string> program;
    std::optional<std::vector<std::string>> arguments;
};

struct ServiceEntry {
    ServiceConfig config;
    ServiceQuery query;
};

// Installs a service. kErrorInvalidName (123) for a name that is empty, longer than 256 characters or holds
// "/", "\" or a control character; kErrorInvalidParameter for a program path that is not absolute or a bad
// start type; kErrorServiceExists (1073) when the name is taken; kErrorServiceMarkedForDelete (1072) while a
// service of that name waits to be removed.
uint32_t InstallService(const ServiceConfig& config);

// Removes a service. A service that is not stopped is marked for delete and removed when it stops (its later
// start, configuration and removal give kErrorServiceMarkedForDelete, 1072). kErrorServiceDoesNotExist (1060).
uint32_t RemoveService(const std::string& name);

// Starts the service's program and waits (at most connectTimeoutMs) until it has reached its dispatcher;
// the service is then start-pending until it reports otherwise. args reach the service main function after
// the service name. Errors: 1060; kErrorServiceAlreadyRunning (1056) when not stopped; kErrorServiceDisabled
// (1058); 1072; the program's start failure (kErrorFileNotFound, kErrorAccessDenied, kErrorBadExeFormat);
// kErrorProcessAborted (1067) when the program ended before reaching its dispatcher;
// kErrorServiceRequestTimeout (1053) when it did not reach it in time (the process is then killed).
uint32_t StartService(const std::string& name, const std::vector<std::string>& args = {},
                      uint32_t connectTimeoutMs = kServiceConnectTimeoutMs);

// Sends a control and returns the status the service holds once its handler has returned (a stop returns at
// once, normally with the service stop-pending). Errors: 1060; kErrorServiceNotActive (1062) when stopped;
// kErrorServiceCannotAcceptControl (1061) while start- or stop-pending or accepting no control (interrogating
// needs none);
// kErrorInvalidServiceControl (1052) for a control the service does not accept or an unknown code;
// kErrorServiceRequestTimeout (1053) when the handler does not return within kServiceControlTimeoutMs.
uint32_t ControlService(const std::string& name, uint32_t control, ServiceStatus* status = nullptr);

// The state as the service last reported it (or stopped with 1067 when its process is gone). 1060.
uint32_t QueryService(const std::string& name, ServiceQuery* query);
uint32_t QueryServiceConfig(const std::string& name, ServiceConfig* config);

// Changes the configuration of an installed service (validated as InstallService does). 1060, 1072.
uint32_t ChangeServiceConfig(const std::string& name, const ServiceConfigChange& change);

// Every installed service, by name without case.
uint32_t EnumServices(std::vector<ServiceEntry>* services);

// Polls the state until it is `state` or timeoutMs has passed (then kErrorServiceRequestTimeout); the last
// query is left in *last when given. Blocks the calling thread.
uint32_t WaitForServiceState(const std::string& name, uint32_t state, uint32_t timeoutMs, ServiceQuery* last = nullptr);

// Starts every auto-start service that is stopped (the machine's start-up). Returns the first failure
// (kErrorSuccess when all started); *results, when given, gets each service tried with its result.
uint32_t StartAutoServices(std::vector<std::pair<std::string, uint32_t>>* results = nullptr);

// "auto" / "automatic", "demand" / "manual", "disabled" (without case). False for anything else.
bool ParseStartType(const std::string& text, StartType* type);
const char* StartTypeName(StartType type); // "auto", "demand", "disabled"
const char* StateName(uint32_t state);     // "STOPPED", "START_PENDING", ... "UNKNOWN"

} // namespace services
} // namespace platform
