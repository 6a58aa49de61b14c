/*
 * Brings up the parts of the centre service in a fixed order and takes them down in reverse. A run
 * claims the machine, then InitKyvQL builds the parameters and opens the print log, StartKyvQL
 * builds and initialises the two supervisors and the connection manager, and StopKyvQL releases
 * everything. The parts are owned by one ServiceComponents, and resetting a pointer is what stops
 * a part. RunConsole goes through the whole sequence for a run in the console.
 */
#include "Service/ServiceLifecycle.h"

#include "AppParam/FactoryAppParamManager.h"
#include "ChkSwUpd/FactoryChkSwUpdSupervisor.h"
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "GloNot/FactoryGloNotSupervisor.h"
#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"
#include "Logger/PrintLog.h"
#include "PrinterConnection/FactoryPrinterConnectionManager.h"
#include "Service/ConsoleStopWaiter.h"
#include "Service/ServiceTexts.h"
#include "Utility/TextUtility.h"
#include "Utility/TimingOverride.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace quillon {

namespace {

template <typename... Args> void LogLine(const char16_t* format, const Args&... args) {
    ILogger* logger = GlobalLogger();
    if (logger != nullptr) {
        logger->Log(format, args...);
    }
}

// Shown on the console: the reason a console run did not start.
void ShowOnConsole(const std::u16string& message) {
    // Written to stderr whether or not a logger is set, so the user sees the reason even with the
    // log off.
    std::fprintf(stderr, "QuillonSvc: %s\n", utility::ToNarrowString(message).c_str());
    std::fflush(stderr);
}

// Builds and initialises one part of the start; false (the part deleted, the reason logged) when it cannot
// be built or does not start.
template <typename Part>
bool StartPart(std::unique_ptr<Part>* part, const std::function<std::unique_ptr<Part>(IAppParamManager*)>& build,
               IAppParamManager* params, const char16_t* name, std::u16string* failure) {
    // An empty build function leaves the pointer as it was; when that is null, the part is
    // reported as one that could not be built.
    if (build) {
        *part = build(params);
    }
    std::u16string reason;
    if (!*part) {
        reason = std::u16string(u"the ") + name + u" could not be built";
    } else if (!(*part)->Initialize()) {
        // The name is set into a sentence, such as "the printer connection manager did not start",
        // which RunConsole also shows to the user.
        reason = std::u16string(u"the ") + name + u" did not start";
        part->reset();
    } else {
        return true;
    }
    LogLine(u"[%s] [Service] [Starting] [fail] [%s] {%s}", kLevelError, reason, u"StartKyvQL");
    if (failure != nullptr) {
        *failure = reason;
    }
    return false;
}

} // namespace

// StartKyvQL takes the parts as a parameter, so a caller can pass other builders or another pause
// than these.
ServiceParts ServiceParts::Default() {
    ServiceParts parts;
    parts.buildChkSwUpdSupervisor = [](IAppParamManager* params) {
        return FactoryChkSwUpdSupervisor::Build(params, &FactoryComFlowSupervisor::Build);
    };
    parts.buildGloNotSupervisor = [](IAppParamManager* params) {
        return FactoryGloNotSupervisor::Build(params, &FactoryComFlowSupervisor::Build);
    };
    parts.buildConnectionManager = [](IAppParamManager* params) {
        return FactoryPrinterConnectionManager::Build(params);
    };
    parts.pauseMs = MillisecondsOr(kStartPauseVariable, kStartPauseMs);
    return parts;
}

// True means the run may go on, not that the claim is held: when no claim can be made and the root
// is not read-only, machineClaim stays empty. False comes with the reason in refusal, which may be
// null.
bool ClaimMachine(ServiceComponents* components, ClaimRefusal* refusal) {
    uint32_t error = 0;
    std::unique_ptr<platform::SingleInstance> claim = platform::SingleInstance::Acquire(kMachineClaimName, &error);
    if (!claim) {
        LogLine(u"[%s] [Service] [Claiming the machine] [fail] [error code = %d] {%s}", kLevelWarning, error,
                u"ClaimMachine");
        // Nothing of a run can be kept on a root that cannot be written (the machine database, the pipes, the
        // logs): say so rather than fail later at the first part that writes.
        const std::string root = platform::MachineRoot();
        // errno is read only after access has failed, when it holds that call's reason. Only a
        // read-only file system refuses the run; a plain lack of permission (EACCES) does not.
        if (::access(root.c_str(), W_OK) != 0 && errno == EROFS) {
            if (refusal != nullptr) {
                refusal->error = platform::kErrorWriteProtect;
                refusal->message = ReadOnlyRootMessage(root);
            }
            return false;
        }
        return true;
    }
    if (!claim->IsOwner()) {
        if (refusal != nullptr) {
            refusal->error = platform::kErrorServiceAlreadyRunning;
            refusal->otherPid = claim->OwnerPid();
            refusal->message = SecondRunMessage(refusal->otherPid);
        }
        return false;
    }
    // Moved into the components so that the claim lasts as long as the run; a claim that is not
    // the owner's ends with this function.
    components->machineClaim = std::move(claim);
    return true;
}

// Process 412 gives "another centre service is already running on this machine (process 412); this
// one does not start". With 0 the part in brackets is left out.
std::u16string SecondRunMessage(uint32_t otherPid) {
    std::string text = "another centre service is already running on this machine";
    if (otherPid != 0) {
        text += " (process " + std::to_string(otherPid) + ")";
    }
    text += "; this one does not start";
    return utility::ToWideString(text);
}

std::u16string ReadOnlyRootMessage(const std::string& root) {
    return utility::ToWideString("the machine root \"" + root + "\" is read-only; this one does not start");
}

// Sets the order by hand, so it does not hang on the order of the members: the parts were built
// with the raw params pointer, so params goes last. After StopKyvQL the pointers are empty and the
// resets do nothing.
ServiceComponents::~ServiceComponents() {
    connectionManager.reset();
    gloNotSupervisor.reset();
    chkSwUpdSupervisor.reset();
    params.reset();
}

void InitKyvQL(ServiceComponents* components, const utility::DataMapW& settings) {
    LogLine(u"[%s] [Service] [Initializing] {%s}", kLevelInfo, u"InitKyvQL");
    components->params = FactoryAppParamManager::Build();
    if (components->params) {
        components->params->Initialize(settings);
    }
    // Without a parameter manager the print log is opened with the options of a default AppParam.
    const AppParam param = components->params ? components->params->GetAppParam() : AppParam();
    std::string reason;
    // A print log that does not open is logged but does not stop the start; the path and the
    // reason appear at debug level.
    if (!utility::OpenPrintLog(quillon::PrintLogOptionsOf(param), &reason)) {
        LogLine(u"[%s] [Service] [Initializing] [fail] [no print logger] {%s}", kLevelInfo, u"InitKyvQL");
        LogLine(u"[%s] [Service] [Initializing] [print log \"%S\": %S] {%s}", kLevelDebug,
                utility::PrintLogPath(quillon::PrintLogOptionsOf(param)), reason, u"InitKyvQL");
    }
}

bool StartKyvQL(ServiceComponents* components, const ServiceParts& parts, std::u16string* failure) {
    LogLine(u"[%s] [Service] [Starting] {%s}", kLevelInfo, u"StartKyvQL");
    utility::WritePrintLog(utility::kPrintLogHeader);
    utility::WritePrintLog(kPrintLogStarting);

    IAppParamManager* params = components->params.get();
    // The && stops at the first failure, so the second supervisor is not built when the first did
    // not start.
    bool started = StartPart(&components->chkSwUpdSupervisor, parts.buildChkSwUpdSupervisor, params,
                             u"software-update supervisor", failure) &&
                   StartPart(&components->gloNotSupervisor, parts.buildGloNotSupervisor, params,
                             u"global notification supervisor", failure);
    if (started) {
        // The notification pipes are up before the first printer is enumerated.
        std::this_thread::sleep_for(std::chrono::milliseconds(parts.pauseMs));
        started = StartPart(&components->connectionManager, parts.buildConnectionManager, params,
                            u"printer connection manager", failure);
    }
    if (!started) {
        // What did start is stopped again, the latest first.
        components->connectionManager.reset();
        // Resetting an empty pointer does nothing, so the same lines serve whichever part failed.
        // If the notification supervisor failed, only the update supervisor is left to stop.
        // Parameters and claim stay, so the caller still has to call StopKyvQL.
        components->gloNotSupervisor.reset();
        components->chkSwUpdSupervisor.reset();
    }
    return started;
}

// Also right after a failed start, when the three parts are already empty.
void StopKyvQL(ServiceComponents* components) {
    components->connectionManager.reset();
    components->gloNotSupervisor.reset();
    components->chkSwUpdSupervisor.reset();
    // Comes after the parts because they were given this object as a raw pointer.
    components->params.reset();
    utility::WritePrintLog(kPrintLogEnding);
    LogLine(u"[%s] [Service] [Ending] {%s}", kLevelInfo, u"StopKyvQL");
    // The machine is free for the next run before the stop is reported.
    components->machineClaim.reset();
}

int RunConsole(const utility::DataMapW& settings, ConsoleStopWaiter* waiter) {
    constexpr const char16_t* kTag = u"RunConsole";
    try {
        std::unique_ptr<ConsoleStopWaiter> ownWaiter;
        // A caller without a waiter gets one for this run, owned by ownWaiter; a waiter passed in
        // stays the caller's.
        if (waiter == nullptr) {
            ownWaiter = std::make_unique<ConsoleStopWaiter>();
            waiter = ownWaiter.get();
        }
        ServiceComponents components;
        ClaimRefusal refusal;
        if (!ClaimMachine(&components, &refusal)) {
            LogLine(u"[%s] [Service] [Starting] [fail] [%s] {%s}", kLevelError, refusal.message, kTag);
            ShowOnConsole(refusal.message);
            return 0;
        }
        InitKyvQL(&components, settings);
        std::u16string failure;
        if (!StartKyvQL(&components, ServiceParts::Default(), &failure)) {
            // Stops before the message is shown, because the message says that the service has
            // stopped.
            StopKyvQL(&components);
            ShowOnConsole(failure + u"; the service stopped");
            return 0;
        }
        waiter->Wait();
        StopKyvQL(&components);
        return 1;
    } catch (...) {
        // By now the unwinding has destroyed the components, which stopped the parts and released
        // the claim.
        return 0;
    }
}

} // namespace quillon
