/*
 * Installs, removes, starts and stops a service by its name through the platform's service
 * control, with a log line for each outcome. Each command first narrows the wide name; all but the
 * install then read the service's configuration, to fail early when it cannot be opened. Start and
 * stop query the state, pause and query again until the service settles or time runs out, and the
 * pause follows the wait hint last reported. Nothing is kept between calls, so each command starts
 * from a fresh query.
 */
#include "Service/ServiceControlCommands.h"

#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"
#include "Service/ServiceTexts.h"
#include "Utility/TextUtility.h"
#include "platform/Services.h"
#include "platform/WinError.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quillon {

namespace svc = platform::services;

namespace {

// Without a global logger the line is dropped, so the commands also work before one is set.
template <typename... Args> void LogLine(const char16_t* format, const Args&... args) {
    ILogger* logger = GlobalLogger();
    if (logger != nullptr) {
        logger->Log(format, args...);
    }
}

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the machine's time neither shortens nor stretches a
// wait.
unsigned ElapsedMs(Clock::time_point since) {
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void Pause(unsigned waitHintMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ServicePollPause(waitHintMs)));
}

// "Opens" the service: true when it is installed, else logs the failure with the method tag.
bool OpenService(const std::string& name, const char16_t* tag) {
    // The configuration is read only to see whether the call succeeds. It is dropped on return and
    // no handle is held, which is why the later calls name the service again.
    svc::ServiceConfig config;
    uint32_t error = svc::QueryServiceConfig(name, &config);
    if (error != platform::kErrorSuccess) {
        LogLine(u"[%s] [Service] [OpenService failed, error code = %d] {%s}", kLevelError, error, tag);
        return false;
    }
    return true;
}

// Logs its own failure under the caller's tag, so callers just return 0 and add no second line.
bool Query(const std::string& name, svc::ServiceQuery* query, const char16_t* tag) {
    uint32_t error = svc::QueryService(name, query);
    if (error != platform::kErrorSuccess) {
        LogLine(u"[%s] [Service] [QueryServiceStatusEx failed, error code = %d] {%s}", kLevelError, error, tag);
        return false;
    }
    return true;
}

} // namespace

// A hint of 30000 gives 3000; 5000 gives 500, raised to 1000; 200000 gives 20000, cut to 10000. A
// hint of 0 gives the minimum, so the polling loops never spin.
unsigned ServicePollPause(unsigned waitHintMs) {
    return std::clamp(waitHintMs / 10, kMinimumPauseMs, kMaximumPauseMs);
}

int InstallService(const std::string& binaryPath, const std::u16string& serviceName, bool autoStart) {
    constexpr const char16_t* kTag = u"InstallService";
    svc::ServiceConfig config;
    config.name = utility::ToNarrowString(serviceName);
    config.displayName = config.name;
    config.description = config.name;
    // The program is started from an argument vector: no quoting of a path with spaces is needed.
    config.program = binaryPath;
    config.startType = autoStart ? svc::StartType::Auto : svc::StartType::Demand;
    // The svc:: prefix matters: without it the name would mean the function being defined here.
    uint32_t error = svc::InstallService(config);
    if (error != platform::kErrorSuccess) {
        LogLine(u"[%s] [Service] [Failed to create service '%s', error code = %d] {%s}", kLevelError, serviceName,
                error, kTag);
        return 0;
    }
    LogLine(u"[%s] [Service] [Service '%s' installed] {%s}", kLevelInfo, serviceName, kTag);
    return 1;
}

int UninstallService(const std::u16string& serviceName) {
    constexpr const char16_t* kTag = u"UninstallService";
    const std::string name = utility::ToNarrowString(serviceName);
    if (!OpenService(name, kTag)) {
        return 0;
    }
    if (svc::RemoveService(name) != platform::kErrorSuccess) {
        LogLine(u"[%s] [Service] [Failed to uninstall service '%s'] {%s}", kLevelError, serviceName, kTag);
        return 0;
    }
    LogLine(u"[%s] [Service] [Service '%s' uninstalled] {%s}", kLevelInfo, serviceName, kTag);
    return 1;
}

namespace {

// TimedOut leaves the caller to log; after QueryFailed the error has already been logged.
enum class PendingWait { Done, TimedOut, QueryFailed };

// Waits while the service stays in the pending state: the wait hint runs anew each time the check point
// advances, as the service control manager's callers do. Done when the target state (or any other state) is
// reached; query holds the last status.
PendingWait WaitWhilePending(const std::string& name, svc::ServiceQuery* query, uint32_t pending, uint32_t target,
                             const char16_t* tag) {
    Clock::time_point clock = Clock::now();
    // The caller must have filled query already: its check point is the mark that later ones have
    // to pass. If the state is not the pending one, the loop is skipped and the result is Done
    // without a pause.
    uint32_t checkPoint = query->status.checkPoint;
    while (query->status.currentState == pending) {
        Pause(query->status.waitHint);
        if (!Query(name, query, tag)) {
            return PendingWait::QueryFailed;
        }
        // Looked at before the clock, so a service that arrives at its target on a late poll still
        // counts as Done and not as TimedOut.
        if (query->status.currentState == target) {
            break;
        }
        // Only a rise counts as progress. With a hint of 20000 the loop polls about every 2000 ms
        // and gives up on the first poll more than 20000 ms after the last rise. With a hint of 0
        // the pause is still 1000 ms, so one poll without a rise ends the wait.
        if (query->status.checkPoint > checkPoint) {
            checkPoint = query->status.checkPoint;
            clock = Clock::now();
        } else if (ElapsedMs(clock) > query->status.waitHint) {
            return PendingWait::TimedOut;
        }
    }
    return PendingWait::Done;
}

} // namespace

int StartService(const std::u16string& serviceName) {
    constexpr const char16_t* kTag = u"StartServiceW";
    const std::string name = utility::ToNarrowString(serviceName);
    if (!OpenService(name, kTag)) {
        return 0;
    }
    svc::ServiceQuery query;
    if (!Query(name, &query, kTag)) {
        return 0;
    }
    // Any state but stopped and stop-pending is refused here, so a service that is still starting
    // is also logged as already running.
    if (query.status.currentState != svc::kServiceStopped && query.status.currentState != svc::kServiceStopPending) {
        LogLine(u"[%s] [Service] [Cannot start the service '%s' because it is already running] {%s}", kLevelWarning,
                serviceName, kTag);
        return 0;
    }

    // A stop in progress is waited for while its check point advances.
    PendingWait waited = WaitWhilePending(name, &query, svc::kServiceStopPending, svc::kServiceStopped, kTag);
    if (waited == PendingWait::QueryFailed) {
        return 0;
    }
    if (waited == PendingWait::TimedOut) {
        LogLine(u"[%s] [Service] [Timeout waiting for service '%s' to stop] {%s}", kLevelError, serviceName, kTag);
        return 0;
    }

    uint32_t error = svc::StartService(name);
    if (error != platform::kErrorSuccess) {
        LogLine(u"[%s] [Service] [StartService failed, error code = %d] {%s}", kLevelError, error, kTag);
        return 0;
    }
    // The status read before the start is out of date by now. Waiting on it would end at once,
    // because it does not say start-pending.
    if (!Query(name, &query, kTag)) {
        return 0;
    }
    waited = WaitWhilePending(name, &query, svc::kServiceStartPending, svc::kServiceRunning, kTag);
    if (waited == PendingWait::QueryFailed) {
        return 0;
    }
    // No return here: the state is still start-pending, so the check below fails and the "not
    // started" line follows this warning.
    if (waited == PendingWait::TimedOut) {
        LogLine(u"[%s] [Service] [Timeout waiting for service '%s' to start] {%s}", kLevelWarning, serviceName, kTag);
    }
    // Done can also mean that the service fell back to stopped while starting, so the state itself
    // decides the result.
    if (query.status.currentState == svc::kServiceRunning) {
        LogLine(u"[%s] [Service] [Service '%s' started] {%s}", kLevelInfo, serviceName, kTag);
        return 1;
    }
    LogLine(u"[%s] [Service] [Service '%s' not started] {%s}", kLevelError, serviceName, kTag);
    return 0;
}

int StopService(const std::u16string& serviceName) {
    constexpr const char16_t* kTag = u"StopService";
    const std::string name = utility::ToNarrowString(serviceName);
    if (!OpenService(name, kTag)) {
        return 0;
    }
    svc::ServiceQuery query;
    if (!Query(name, &query, kTag)) {
        return 0;
    }
    if (query.status.currentState == svc::kServiceStopped) {
        LogLine(u"[%s] [Service] [Service '%s' already stopped] {%s}", kLevelInfo, serviceName, kTag);
        return 1;
    }
    // One clock serves both loops below, so time spent on a stop already under way counts against
    // the limit. After 12 s in the first loop, 18 of the 30 s are left for the second.
    const Clock::time_point clock = Clock::now();
    if (query.status.currentState == svc::kServiceStopPending) {
        while (query.status.currentState == svc::kServiceStopPending) {
            LogLine(u"[%s] [Service] [Service stop pending for service '%s'] {%s}", kLevelInfo, serviceName, kTag);
            Pause(query.status.waitHint);
            if (!Query(name, &query, kTag)) {
                return 0;
            }
            if (query.status.currentState == svc::kServiceStopped) {
                LogLine(u"[%s] [Service] [Service '%s' stopped] {%s}", kLevelInfo, serviceName, kTag);
                return 1;
            }
            // The time is checked after the pause and the query, so the wait can pass the limit by
            // about one pause.
            if (ElapsedMs(clock) > kStopTimeoutMs) {
                LogLine(u"[%s] [Service] [Timeout waiting for service '%s' to stop] {%s}", kLevelError, serviceName,
                        kTag);
                return 0;
            }
        }
    }

    // Reached when no stop was under way, or when a pending stop gave way to a state other than
    // stopped; a stop is then requested anew.
    svc::ServiceStatus status;
    uint32_t error = svc::ControlService(name, svc::kControlStop, &status);
    if (error != platform::kErrorSuccess) {
        LogLine(u"[%s] [Service] [ControlService failed, error code = %d] {%s}", kLevelError, error, kTag);
        return 0;
    }
    // The first pause uses the hint from the answer to the stop control, later ones that of the
    // newest query. If the answer already says stopped, the loop is skipped.
    uint32_t waitHint = status.waitHint;
    while (status.currentState != svc::kServiceStopped) {
        Pause(waitHint);
        if (!Query(name, &query, kTag)) {
            return 0;
        }
        status = query.status;
        waitHint = status.waitHint;
        if (status.currentState == svc::kServiceStopped) {
            break;
        }
        if (ElapsedMs(clock) > kStopTimeoutMs) {
            LogLine(u"[%s] [Service] [Timeout waiting for service '%s' to stop] {%s}", kLevelError, serviceName, kTag);
            return 0;
        }
    }
    LogLine(u"[%s] [Service] [Service '%s' stopped] {%s}", kLevelInfo, serviceName, kTag);
    return 1;
}

} // namespace quillon
