/*
 * Leads the program from its first argument to a single service command, a console run or a run
 * under the service dispatcher. ProgramEntry sets up the logger and passes the command to
 * ServiceMainProc, which loads the settings first because the service name comes from them. Under
 * the dispatcher, ServiceMain registers the control handler and RunService then starts the parts
 * and sleeps on an event until ServiceCtrlHandler sets it. Both sides share one ServiceRunState
 * under its mutex, and their status reports pass through SendStatusLocked.
 */
#include "Service/ServiceFrame.h"

#include "AppParam/AppParamKeys.h"
#include "KyvBase.h"
#include "Logger/DebugLogger.h"
#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"
#include "Service/ConsoleStopWaiter.h"
#include "Service/ServiceControlCommands.h"
#include "Service/ServiceLifecycle.h"
#include "Service/ServiceTexts.h"
#include "Utility/ModuleDirectory.h"
#include "Utility/RegistryUtility.h"
#include "Utility/TextUtility.h"
#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/ServiceDispatcher.h"
#include "platform/WinError.h"

#include <cerrno>
#include <memory>
#include <mutex>

namespace quillon {

namespace svc = platform::services;

namespace {

// Lines logged before ProgramEntry sets the logger, or after it clears it, are dropped.
template <typename... Args> void LogLine(const char16_t* format, const Args&... args) {
    ILogger* logger = GlobalLogger();
    if (logger != nullptr) {
        logger->Log(format, args...);
    }
}

// What the service run shares with its control handler, which runs on the dispatcher's thread. The lock
// makes each report, and the handler's report-wake-report, one step, so a stop-pending report can never
// follow the stopped one.
struct ServiceRunState {
    std::mutex mutex;
    // 0 until ServiceMain has registered the handler; reports made before that are not sent.
    svc::ServiceStatusHandle handle = 0;
    svc::ServiceStatus status;
    // Number for the next pending report. It starts at 1 because running and stopped carry 0, and
    // it is not set back between runs.
    uint32_t checkPoint = 1;
    // Set with the first stopped report and cleared by ServiceMain after a registration; while
    // set, later reports are held back.
    bool stoppedReported = false;
    std::unique_ptr<platform::Event> stopEvent; // kept for the process's life once made
};

// The static is made on first use, which the language keeps to one thread at a time, so the run
// and the handler get the same object.
ServiceRunState& RunState() {
    static ServiceRunState state;
    return state;
}

// The caller must hold state.mutex, since the test of stoppedReported and the sending have to be
// one step.
void SendStatusLocked(ServiceRunState& state) {
    if (state.stoppedReported || state.handle == 0) {
        return;
    }
    svc::SetServiceStatus(state.handle, state.status);
    if (state.status.currentState == svc::kServiceStopped) {
        state.stoppedReported = true;
    }
}

// The caller must hold state.mutex. A run that starts and is then stopped sends check points 1 and
// 2 (start-pending), 0 (running), 3 and 4 (stop-pending from the handler), 5 (stop-pending from
// RunService) and 0 (stopped).
void ReportLocked(ServiceRunState& state, uint32_t currentState, uint32_t waitHintMs, uint32_t exitCode,
                  uint32_t serviceExitCode = 0) {
    state.status.serviceType = svc::kServiceWin32OwnProcess;
    state.status.currentState = currentState;
    state.status.waitHint = waitHintMs;
    state.status.win32ExitCode = exitCode;
    state.status.serviceSpecificExitCode = serviceExitCode;
    // No stop is accepted while starting, so the start sequence, which does not look at the event,
    // is not asked to break off.
    state.status.controlsAccepted = currentState == svc::kServiceStartPending ? 0 : svc::kAcceptStop;
    if (currentState == svc::kServiceRunning || currentState == svc::kServiceStopped) {
        state.status.checkPoint = 0;
    } else {
        state.status.checkPoint = state.checkPoint++;
    }
    SendStatusLocked(state);
}

// Compares without case (the switches are ASCII).
bool SameSwitch(const std::u16string& command, const char16_t* candidate) {
    // Only the command's letters are lowered, so a candidate must be written in lower case: "-IA"
    // matches "-ia", but a candidate "-IA" would match nothing.
    std::u16string expected(candidate);
    if (command.size() != expected.size()) {
        return false;
    }
    for (size_t i = 0; i < command.size(); ++i) {
        char16_t c = command[i];
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != expected[i]) {
            return false;
        }
    }
    return true;
}

std::u16string SettingsFilePath() {
    return utility::ToWideString(platform::JoinPath(platform::ProgramFolder(), kSettingsFileName));
}

} // namespace

// Both outputs may be null, and they are written only on success, so after a failure the caller's
// values are as they were.
bool LoadServiceSettings(utility::DataMapW* settings, std::u16string* serviceName, utility::DataFileRead* read) {
    utility::DataMapW map;
    if (!utility::LoadDataMapW(SettingsFilePath(), &map, read)) {
        return false;
    }
    auto it = map.find(kKeySvcName);
    if (it == map.end() || it->second == kValueNotSet) {
        return false;
    }
    // The name is copied before the map is moved out below, because the iterator points into that
    // map.
    if (serviceName != nullptr) {
        *serviceName = it->second;
    }
    if (settings != nullptr) {
        *settings = std::move(map);
    }
    return true;
}

bool ReadDebugLogSwitch() {
    utility::RegistryKey key;
    if (!utility::OpenRegistryKey(platform::registry::Root::LocalMachine, kDebugSwitchKey, &key)) {
        return false;
    }
    // Starts at 0 so that a read which stores nothing counts as off; any other number, negative
    // ones too, means on.
    int32_t value = 0;
    utility::ReadRegistryDword(key, kDebugSwitchValue, &value);
    return value != 0;
}

int ProgramEntry(const std::vector<std::u16string>& args) {
    DebugLogger logger;
    // The global pointer only borrows this local logger, so it has to be cleared before the
    // function returns.
    SetGlobalLogger(&logger);
    if (ReadDebugLogSwitch()) {
        logger.Enable();
        KyvBase_EnableLog(kBaseLibraryLogLevel);
    } else {
        logger.Disable();
        KyvBase_DisableLog();
    }
    logger.Log(u"");
    logger.Log(u"[%s] [Service] [Enter] {%s}", kLevelInfo, u"wmain");

    std::u16string command;
    // An argument of kCommandCapacity characters or more is treated as if none was given, which
    // leads to the service run.
    if (!args.empty() && args[0].size() < kCommandCapacity) {
        command = args[0];
    }
    const int result = ServiceMainProc(command);
    logger.Log(u"[%s] [Service] [Exit] {%s}", kLevelInfo, u"wmain");
    SetGlobalLogger(nullptr);
    // Turns the 1 for success used inside the program into the exit code 0; any other result
    // becomes 1.
    return result == 1 ? 0 : 1;
}

int ServiceMainProc(const std::u16string& command) {
    constexpr const char16_t* kTag = u"ServiceMainProc";
    const std::string binaryPath = utility::GetModuleFileName();
    if (binaryPath.empty()) {
        LogLine(u"[%s] [Service] [GetModuleFileName failed, error code = %d] {%s}", kLevelError, errno, kTag);
        return 0;
    }
    // The console run hears its stop (a key, SIGTERM, SIGINT) from here on: a stop also ends the reading of
    // the settings file.
    std::unique_ptr<ConsoleStopWaiter> waiter;
    utility::DataFileRead read;
    if (SameSwitch(command, kSwitchConsole)) {
        waiter = std::make_unique<ConsoleStopWaiter>();
        // The callback refers to the local waiter. The waiter is declared before read and so
        // outlives it; keep that order.
        read.stopRequested = [&waiter] { return waiter->StopRequested(); };
    }
    utility::DataMapW settings;
    std::u16string serviceName;
    if (!LoadServiceSettings(&settings, &serviceName, &read)) {
        // A stop during the reading is what the user asked for, so it counts as success and not as
        // a settings failure.
        if (read.stopped) {
            LogLine(u"[%s] [Service] [Load Settings file stopped] {%s}", kLevelInfo, kTag);
            return 1;
        }
        LogLine(u"[%s] [Service] [Load Settings file failed] {%s}", kLevelError, kTag);
        return 0;
    }
    LogLine(u"[%s] [Service] [Command line] [%s] {%s}", kLevelDebug, command, kTag);

    if (SameSwitch(command, kSwitchInstall)) {
        return InstallService(binaryPath, serviceName, false);
    }
    if (SameSwitch(command, kSwitchInstallAuto)) {
        return InstallService(binaryPath, serviceName, true);
    }
    if (SameSwitch(command, kSwitchUninstall)) {
        return UninstallService(serviceName);
    }
    if (SameSwitch(command, kSwitchStart)) {
        return StartService(serviceName);
    }
    if (SameSwitch(command, kSwitchStop)) {
        return StopService(serviceName);
    }
    if (SameSwitch(command, kSwitchConsole)) {
        // The waiter made before the settings were read is handed on, so the run does not create a
        // second one.
        return RunConsole(settings, waiter.get());
    }
    LogLine(u"[%s] [Service] [The service is probably being started by the SCM] {%s}", kLevelInfo, kTag);
    const std::vector<svc::ServiceTableEntry> table = {{utility::ToNarrowString(serviceName), &ServiceMain}};
    uint32_t error = svc::StartServiceCtrlDispatcher(table);
    if (error != platform::kErrorSuccess) {
        LogLine(u"[%s] [Service] [StartServiceCtrlDispatcher failed, error code = %d] {%s}", kLevelError, error, kTag);
        return 0;
    }
    return 1;
}

void ServiceMain(const std::vector<std::string>& args) {
    constexpr const char16_t* kTag = u"ServiceMain";
    utility::DataMapW settings;
    std::u16string serviceName;
    // Read again here because the dispatcher passes only strings, not the map that ServiceMainProc
    // loaded.
    const bool loaded = LoadServiceSettings(&settings, &serviceName);
    if (!loaded) {
        LogLine(u"[%s] [Service] [Load Settings file failed] {%s}", kLevelError, kTag);
        // Reported stopped with a reason rather than left start-pending.
        serviceName = args.empty() ? std::u16string() : utility::ToWideString(args[0]);
    }
    uint32_t error = 0;
    svc::ServiceStatusHandle handle =
        svc::RegisterServiceCtrlHandler(utility::ToNarrowString(serviceName), &ServiceCtrlHandler, &error);
    // Without a handle no status can be sent, so the log line is the only trace of this failure.
    if (handle == 0) {
        LogLine(u"[%s] [Service] [RegisterServiceCtrlHandler failed, error code = %d] {%s}", kLevelError, error, kTag);
        return;
    }
    {
        // Must come before the first report: SendStatusLocked drops reports while the handle is 0
        // or the stopped mark is set.
        ServiceRunState& state = RunState();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.handle = handle;
        state.stoppedReported = false;
    }
    // Held back until now because the failure can only be reported once the handler is registered.
    if (!loaded) {
        ReportServiceStatus(svc::kServiceStopped, 0, platform::kErrorBadConfiguration);
        return;
    }
    ReportServiceStatus(svc::kServiceStartPending, kWaitHintRegistered);
    RunService(settings);
}

void RunService(const utility::DataMapW& settings) {
    ServiceRunState& state = RunState();
    platform::Event* stopEvent = nullptr;
    {
        // The event is made under the lock because the handler tests the same pointer. The raw
        // pointer taken here stays valid, since the state is static and the event is not replaced.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.stopEvent) {
            state.stopEvent = platform::Event::CreateUnnamed(true, false);
        }
        stopEvent = state.stopEvent.get();
    }
    if (stopEvent == nullptr) {
        ReportServiceStatus(svc::kServiceStopped, 0, platform::kErrorNoSystemResources);
        return;
    }
    try {
        ReportServiceStatus(svc::kServiceStartPending, kWaitHintStarting);
        // Declared inside the try block so that an exception destroys it, and so stops its parts
        // and frees the machine claim, before the catch block reports stopped.
        ServiceComponents components;
        ClaimRefusal refusal;
        // Claimed before InitKyvQL, so a refused run has neither opened the print log nor built a
        // part.
        if (!ClaimMachine(&components, &refusal)) {
            LogLine(u"[%s] [Service] [Starting] [fail] [%s] {%s}", kLevelError, refusal.message, u"RunService");
            ReportServiceStatus(svc::kServiceStopped, 0, refusal.error);
            return;
        }
        InitKyvQL(&components, settings);
        if (!StartKyvQL(&components)) {
            ReportServiceStatus(svc::kServiceStopPending, kWaitHintStopping);
            // StartKyvQL has already dropped the three parts, but the parameters and the machine
            // claim are still held and are released here.
            StopKyvQL(&components);
            ReportServiceStatus(svc::kServiceStopped, 0, platform::kErrorServiceSpecificError, kExitPartNotStarted);
            return;
        }
        ReportServiceStatus(svc::kServiceRunning, 0);
        platform::WaitForOne(stopEvent, platform::kInfinite);
        // Repeats the handler's stop-pending with a real wait hint, as the handler sends 0, to
        // cover the time the parts take to stop.
        ReportServiceStatus(svc::kServiceStopPending, kWaitHintStopping);
        StopKyvQL(&components);
        ReportServiceStatus(svc::kServiceStopped, 0);
    } catch (...) {
        LogLine(u"[%s] [Service] [Running] [fail] [exception] {%s}", kLevelError, u"RunService");
        // If stopped was already reported before the exception, SendStatusLocked drops this second
        // report.
        ReportServiceStatus(svc::kServiceStopped, 0, platform::kErrorExceptionInService);
    }
}

void ServiceCtrlHandler(uint32_t control) {
    if (control != svc::kControlStop && control != svc::kControlShutdown) {
        return;
    }
    ServiceRunState& state = RunState();
    // Held over both reports and the wake: the woken run needs the same lock to report, so its
    // stopped report comes after these two.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.status.win32ExitCode = 0;
    state.status.waitHint = 0;
    state.status.currentState = svc::kServiceStopPending;
    state.status.controlsAccepted = svc::kAcceptStop;
    state.status.checkPoint = state.checkPoint++;
    SendStatusLocked(state);
    // Until RunService has made the event there is nothing to wake, and just the status goes out.
    if (state.stopEvent) {
        state.stopEvent->Set();
    }
    ReportLocked(state, svc::kServiceStopPending, 0, 0);
}

// Takes the lock itself, so it must not be called with the mutex held: std::mutex is not
// recursive. Code that already holds it uses ReportLocked.
void ReportServiceStatus(uint32_t state, uint32_t waitHintMs, uint32_t exitCode, uint32_t serviceExitCode) {
    ServiceRunState& run = RunState();
    std::lock_guard<std::mutex> lock(run.mutex);
    ReportLocked(run, state, waitHintMs, exitCode, serviceExitCode);
}

} // namespace quillon
