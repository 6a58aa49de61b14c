// The controller's side of services: the calls of Services.h over the services table, the launcher and the
// control sockets.
#include "platform/Services.h"

#include "ControlChannel.h"
#include "ProcessIdentity.h"
#include "ServiceEnvironment.h"
#include "ServiceLauncher.h"
#include "ServiceTable.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <sys/random.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace services {

namespace {

// Limits of the designed platform's service names and display names (characters).
constexpr size_t kMaxNameLength = 256;
// How often WaitForServiceState looks at the table.
constexpr int kStatePollMs = 10;

// The calls here that return an error code leave through this, so the last error matches the
// returned value, and success overwrites an older error too.
uint32_t Done(uint32_t error) {
    platform::SetLastError(error);
    return error;
}

// Length is counted in UTF-16 units, not bytes: 256 two-byte UTF-8 letters pass, while a character
// outside the basic plane counts as two.
uint32_t CheckName(const std::string& name) {
    if (name.empty() || Utf8ToUtf16(name).size() > kMaxNameLength) {
        return kErrorInvalidName;
    }
    for (char c : name) {
        // Without the cast, bytes of 0x80 and up would be negative where char is signed and would
        // be refused as control characters. A zero byte falls under the < 0x20 test.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) {
            return kErrorInvalidName;
        }
    }
    return kErrorSuccess;
}

// An enum class can hold a number outside its enumerators after a cast, so the value is checked
// before it is stored.
bool IsValidStartType(StartType type) {
    return type == StartType::Auto || type == StartType::Demand || type == StartType::Disabled;
}

// Shared by install and change, so both store rows under the same rules. A bad name or display
// name gives kErrorInvalidName, anything else kErrorInvalidParameter. Zero bytes are refused
// because program and arguments become C strings at exec, where a zero would cut them short.
uint32_t CheckConfig(const ServiceConfig& config) {
    uint32_t error = CheckName(config.name);
    if (error != kErrorSuccess) {
        return error;
    }
    if (Utf8ToUtf16(config.displayName).size() > kMaxNameLength || config.displayName.find('\0') != std::string::npos) {
        return kErrorInvalidName;
    }
    if (config.program.empty() || config.program[0] != '/' || config.program.find('\0') != std::string::npos ||
        !IsValidStartType(config.startType)) {
        return kErrorInvalidParameter;
    }
    for (const std::string& argument : config.arguments) {
        if (argument.find('\0') != std::string::npos) {
            return kErrorInvalidParameter;
        }
    }
    return kErrorSuccess;
}

// Gives 32 hex digits, two for each of 16 bytes, high half first: 0xA7 becomes "a7". The token
// marks one particular start, and RecordFailedStart compares it to see whether the row still
// belongs to that start.
std::string MakeToken() {
    uint8_t bytes[16] = {};
    size_t got = 0;
    // getrandom may hand over fewer bytes than asked for, so the loop continues from where it
    // stopped.
    while (got < sizeof(bytes)) {
        ssize_t n = ::getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got < sizeof(bytes)) {
        // No random source: still unique per start, which is what the check needs.
        uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<uint64_t>(::getpid()) << 32);
        std::memcpy(bytes, &mix, sizeof(mix));
    }
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (uint8_t b : bytes) {
        token.push_back(kHex[b >> 4]);
        token.push_back(kHex[b & 0xF]);
    }
    return token;
}

// Replaces every byte outside the plain set, so a service name cannot add odd characters to the
// file name: "My Service" logs to "service-My_Service.log". A two-byte UTF-8 letter becomes two
// underscores.
std::string LogPathFor(const std::string& name) {
    std::string safe;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        safe.push_back(plain ? c : '_');
    }
    return LogFolder() + "/service-" + safe + ".log";
}

// The service's variables of this start, set on top of the starter's environment (a variable of an earlier
// start, or of a service that starts another, is not passed on).
std::map<std::string, std::string> ServiceEnvironmentFor(const std::string& name, const std::string& token) {
    return {{kRootVariable, MachineRoot()},
            {kServiceNameVariable, name},
            {kServiceTokenVariable, token},
            {kServiceReadyFdVariable, std::to_string(kServiceReadyFd)}};
}

// Reads the row and settles a dead process in the same transaction.
uint32_t FindSettledNoLock(sqlite3* db, const std::string& name, ServiceRow* row) {
    // Must run inside a write transaction, since settling may update or delete the row.
    uint32_t error = ServiceTable::FindNoLock(db, name, row);
    if (error != kErrorSuccess) {
        return error;
    }
    bool removed = false;
    ServiceTable::SettleDeadNoLock(db, row, &removed, &error);
    if (error != kErrorSuccess) {
        return error;
    }
    // Settling can remove the row altogether; callers then see the same error as for a name that
    // was never installed.
    return removed ? kErrorServiceDoesNotExist : kErrorSuccess;
}

// The settled row of a service that still takes changes: kErrorServiceMarkedForDelete once it is marked for
// deletion.
uint32_t FindChangeableNoLock(sqlite3* db, const std::string& name, ServiceRow* row) {
    uint32_t error = FindSettledNoLock(db, name, row);
    if (error != kErrorSuccess) {
        return error;
    }
    // The row is filled even when kErrorServiceMarkedForDelete is returned.
    return row->deletePending ? kErrorServiceMarkedForDelete : kErrorSuccess;
}

// Reads the row; when its process is gone, settles it in a write transaction (a query is open to everyone,
// and what it writes is only the state the process's end implies).
uint32_t FindCurrent(const std::string& name, ServiceRow* row) {
    // The common case needs only a read. The error is tested first so that IsDead does not look at
    // a row that was not found.
    uint32_t error = ServiceTable::Read([&](sqlite3* db) { return ServiceTable::FindNoLock(db, name, row); });
    if (error != kErrorSuccess || !ServiceTable::IsDead(*row)) {
        return error;
    }
    // Looks the row up again instead of settling the copy from above: between the two transactions
    // another process may have settled it or started the service anew.
    return ServiceTable::Write([&](sqlite3* db) { return FindSettledNoLock(db, name, row); });
}

// After a start that did not reach the dispatcher: records the end, unless another start has taken over.
void RecordFailedStart(const std::string& name, const std::string& token, uint32_t exitCode) {
    uint32_t error = ServiceTable::Write([&](sqlite3* db) -> uint32_t {
        ServiceRow row;
        uint32_t found = ServiceTable::FindNoLock(db, name, &row);
        // A different token means that a later start owns the row, and a missing row has nothing
        // to record; neither is an error for the caller.
        if (found != kErrorSuccess || row.token != token) {
            return kErrorSuccess;
        }
        // A removal that came in while the service was starting only marked the row. With the
        // start over, the row can go now.
        if (row.deletePending) {
            return ServiceTable::DeleteNoLock(db, row.id);
        }
        // Everything in the status is reset, then the reason for the failure goes in as the exit
        // code, where a later query finds it. Clearing the token ends this start's claim on the
        // row.
        row.status = ServiceStatus();
        row.status.win32ExitCode = exitCode;
        row.token.clear();
        return ServiceTable::UpdateStateNoLock(db, row);
    });
    if (error != kErrorSuccess) {
        OutputDebugLine("[services] cannot record the failed start of \"" + name + "\": " + std::to_string(error));
    }
}

// Returns the bits a service must have in controlsAccepted to get this control. 0 means no
// particular bit is needed, and *known tells that apart from a code that does not exist.
uint32_t RequiredAccept(uint32_t control, bool* known) {
    *known = true;
    switch (control) {
    case kControlStop:
        return kAcceptStop;
    case kControlPause:
    case kControlContinue:
        return kAcceptPauseContinue;
    case kControlShutdown:
        return kAcceptShutdown;
    case kControlInterrogate:
        return 0;
    default:
        *known = control >= 128 && control <= 255;
        // Codes 128 to 255 are the service's own: 200 is known and needs no bit here, though
        // ControlService still wants the service to accept at least one control.
        return 0;
    }
}

} // namespace

uint32_t InstallService(const ServiceConfig& config) {
    if (!IsAdministrator()) {
        return Done(kErrorAccessDenied);
    }
    ServiceConfig stored = config;
    // The default goes in before CheckConfig, so the stored display name is never empty.
    if (stored.displayName.empty()) {
        stored.displayName = stored.name;
    }
    uint32_t error = CheckConfig(stored);
    if (error != kErrorSuccess) {
        return Done(error);
    }
    return Done(ServiceTable::Write([&](sqlite3* db) -> uint32_t {
        ServiceRow existing;
        // Settling first matters for a row marked for deletion whose process has ended: it is
        // removed here and the name is free for the insert below. The lookup and the insert share
        // one transaction, so two installs of one name cannot both find it free.
        uint32_t found = FindSettledNoLock(db, stored.name, &existing);
        if (found == kErrorSuccess) {
            return existing.deletePending ? kErrorServiceMarkedForDelete : kErrorServiceExists;
        }
        // Only "does not exist" clears the way for the insert; a failure of the lookup itself is
        // passed on.
        if (found != kErrorServiceDoesNotExist) {
            return found;
        }
        return ServiceTable::InsertNoLock(db, stored);
    }));
}

uint32_t RemoveService(const std::string& name) {
    if (!IsAdministrator()) {
        return Done(kErrorAccessDenied);
    }
    return Done(ServiceTable::Write([&](sqlite3* db) -> uint32_t {
        ServiceRow row;
        // A second removal of a service that is still running ends here with
        // kErrorServiceMarkedForDelete.
        uint32_t error = FindChangeableNoLock(db, name, &row);
        if (error != kErrorSuccess) {
            return error;
        }
        if (row.status.currentState == kServiceStopped) {
            return ServiceTable::DeleteNoLock(db, row.id);
        }
        return ServiceTable::MarkDeleteNoLock(db, row.id); // removed when it reports stopped or its process ends
    }));
}

// Works in two phases: one transaction checks the service, spawns it and records its pid, then the
// launcher waits up to connectTimeoutMs for it to reach its dispatcher. Failures in the second
// phase are written back through RecordFailedStart, with the token as proof that the row is still
// this start's.
uint32_t StartService(const std::string& name, const std::vector<std::string>& args, uint32_t connectTimeoutMs) {
    if (!IsAdministrator()) {
        return Done(kErrorAccessDenied);
    }
    for (const std::string& arg : args) {
        if (arg.find('\0') != std::string::npos) {
            return Done(kErrorInvalidParameter);
        }
    }
    PrepareMachineRoot();
    // The token, the launcher and the row live outside the lambda because the wait and the failure
    // paths need them after the transaction has ended.
    const std::string token = MakeToken();
    ServiceLauncher launcher;
    ServiceRow row;
    pid_t launchedPid = 0;
    // The check, the spawn and the record of the pid are one transaction: a second start waits for it, and a
    // query never sees a start-pending service without its process. The started program's own connection waits
    // for the commit (busy handler) before it checks its token.
    uint32_t error = ServiceTable::Write([&](sqlite3* db) -> uint32_t {
        uint32_t found = FindChangeableNoLock(db, name, &row);
        if (found != kErrorSuccess) {
            return found;
        }
        if (row.config.startType == StartType::Disabled) {
            return kErrorServiceDisabled;
        }
        // A service that is still starting or stopping is refused here too, not just a running
        // one.
        if (row.status.currentState != kServiceStopped) {
            return kErrorServiceAlreadyRunning;
        }
        LaunchRequest request;
        // The command line holds only the configured program and arguments. The args of this call
        // go into the row as startArgs below.
        request.argv.push_back(row.config.program);
        request.argv.insert(request.argv.end(), row.config.arguments.begin(), row.config.arguments.end());
        request.environment = ServiceEnvironmentFor(row.config.name, token);
        request.logPath = LogPathFor(row.config.name);
        pid_t pid = 0;
        uint32_t launched = launcher.Launch(request, &pid);
        if (launched != kErrorSuccess) {
            return launched;
        }
        // Set only once a process exists, so that the error path can tell a refused start from one
        // whose record failed.
        launchedPid = pid;
        row.status = ServiceStatus();
        row.status.currentState = kServiceStartPending;
        row.status.waitHint = kServiceInitialWaitHintMs;
        row.pid = static_cast<uint32_t>(pid);
        // Recorded with the pid because the pid alone may later belong to another process. It is 0
        // when the process has ended already, and IsProcessAlive then answers false.
        row.pidStart = ProcessStartTime(pid);
        row.startedAt = static_cast<int64_t>(std::time(nullptr));
        row.token = token;
        row.startArgs = args;
        return ServiceTable::UpdateStateNoLock(db, row);
    });
    if (error != kErrorSuccess) {
        // An error with a process launched means that the update or its commit failed. The start
        // time is compared so that a process which merely reuses the pid is not signalled.
        if (launchedPid > 0 && row.pidStart != 0 && IsProcessAlive(launchedPid, row.pidStart)) {
            ::kill(launchedPid, SIGKILL); // its start was not recorded: it could never be controlled
        }
        return Done(error);
    }
    int execErrno = 0;
    // This wait has to follow the commit: the started program cannot check its token before then,
    // so a wait inside the transaction would hold up the very thing it waits for.
    switch (launcher.WaitForConnection(connectTimeoutMs, &execErrno)) {
    case ServiceLauncher::Outcome::Connected:
        return Done(kErrorSuccess);
    case ServiceLauncher::Outcome::ExecFailed:
        // The errno of the failed exec is translated once and serves both as the recorded exit
        // code and as the result.
        error = ExecErrorToPlatform(execErrno);
        OutputDebugLine("[services] \"" + name + "\": cannot run \"" + row.config.program +
                        "\": " + std::strerror(execErrno));
        RecordFailedStart(name, token, error);
        return Done(error);
    case ServiceLauncher::Outcome::Exited:
        OutputDebugLine("[services] \"" + name + "\" ended before reaching its dispatcher");
        RecordFailedStart(name, token, kErrorProcessAborted);
        return Done(kErrorProcessAborted);
    case ServiceLauncher::Outcome::TimedOut:
    default:
        OutputDebugLine("[services] \"" + name + "\" did not reach its dispatcher in " +
                        std::to_string(connectTimeoutMs) + " ms; ending it");
        // The process is still running or hanging, so it is ended before the failure is recorded;
        // otherwise the row would show a finished start while the program went on.
        if (IsProcessAlive(static_cast<pid_t>(row.pid), row.pidStart)) {
            ::kill(static_cast<pid_t>(row.pid), SIGKILL);
        }
        RecordFailedStart(name, token, kErrorServiceRequestTimeout);
        return Done(kErrorServiceRequestTimeout);
    }
}

// Refuses from the table whatever it can, in a fixed order: unknown code, missing rights, missing
// service, state, accepted controls. Only a control that passes them all is sent to the service's
// socket, and the service's own answer then becomes the result.
uint32_t ControlService(const std::string& name, uint32_t control, ServiceStatus* status) {
    bool known = false;
    uint32_t required = RequiredAccept(control, &known);
    if (!known) {
        return Done(kErrorInvalidServiceControl);
    }
    // Interrogating changes nothing, so it is open to everyone, like QueryService.
    if (control != kControlInterrogate && !IsAdministrator()) {
        return Done(kErrorAccessDenied);
    }
    ServiceRow row;
    uint32_t error = FindCurrent(name, &row);
    if (error != kErrorSuccess) {
        return Done(error);
    }
    // Filled before the remaining checks so that a refused control still gives the caller the
    // status from the table.
    if (status != nullptr) {
        *status = row.status;
    }
    uint32_t state = row.status.currentState;
    if (state == kServiceStopped) {
        return Done(kErrorServiceNotActive);
    }
    // Interrogating needs no accepted control; every other control needs one.
    if (state == kServiceStartPending || state == kServiceStopPending ||
        (row.status.controlsAccepted == 0 && control != kControlInterrogate)) {
        return Done(kErrorServiceCannotAcceptControl);
    }
    // A service that accepts only stop answers a pause with kErrorInvalidServiceControl here. For
    // controls that need no bit the test compares 0 with 0 and passes.
    if ((row.status.controlsAccepted & required) != required) {
        return Done(kErrorInvalidServiceControl);
    }
    // Starts as the table's status and is overwritten only by a complete reply, so after a timeout
    // the caller still gets the last recorded values.
    ServiceStatus reply = row.status;
    error = ControlChannel::Send(ControlChannel::SocketPath(row.id, row.pid), static_cast<pid_t>(row.pid), control,
                                 kServiceControlTimeoutMs, &reply);
    if (error == kErrorServiceNotActive) {
        // The socket is gone: the process may have ended a moment ago.
        ServiceRow now;
        // FindCurrent settles the row if the process has ended, so the status given back can
        // already show that end. The result stays kErrorServiceNotActive either way.
        if (FindCurrent(name, &now) == kErrorSuccess && status != nullptr) {
            *status = now.status;
        }
        return Done(error);
    }
    // After a malformed reply *status keeps what the table said.
    if (status != nullptr && error != kErrorInvalidData) {
        *status = reply;
    }
    return Done(error);
}

uint32_t QueryService(const std::string& name, ServiceQuery* query) {
    if (query == nullptr) {
        return Done(kErrorInvalidParameter);
    }
    ServiceRow row;
    uint32_t error = FindCurrent(name, &row);
    if (error != kErrorSuccess) {
        return Done(error);
    }
    query->status = row.status;
    // The row can still hold the pid of the last run, so a stopped service is reported with
    // process id 0. EnumServices applies the same rule.
    query->processId = row.status.currentState == kServiceStopped ? 0 : row.pid;
    query->startedAt = row.startedAt;
    query->deletePending = row.deletePending;
    return Done(kErrorSuccess);
}

uint32_t QueryServiceConfig(const std::string& name, ServiceConfig* config) {
    if (config == nullptr) {
        return Done(kErrorInvalidParameter);
    }
    ServiceRow row;
    // Read without settling, because the end of a process does not alter the configuration.
    // *config is written only on success.
    uint32_t error = ServiceTable::Read([&](sqlite3* db) { return ServiceTable::FindNoLock(db, name, &row); });
    if (error == kErrorSuccess) {
        *config = row.config;
    }
    return Done(error);
}

uint32_t ChangeServiceConfig(const std::string& name, const ServiceConfigChange& change) {
    if (!IsAdministrator()) {
        return Done(kErrorAccessDenied);
    }
    // Reading, merging and writing share one transaction, so two changes to different fields
    // cannot undo each other. Fields that are not set in change keep their stored value, and the
    // name itself cannot be changed.
    return Done(ServiceTable::Write([&](sqlite3* db) -> uint32_t {
        ServiceRow row;
        uint32_t error = FindChangeableNoLock(db, name, &row);
        if (error != kErrorSuccess) {
            return error;
        }
        if (change.startType) {
            row.config.startType = *change.startType;
        }
        if (change.displayName) {
            // An empty display name means the service name, as it does at installation.
            row.config.displayName = change.displayName->empty() ? row.config.name : *change.displayName;
        }
        if (change.description) {
            row.config.description = *change.description;
        }
        if (change.program) {
            row.config.program = *change.program;
        }
        if (change.arguments) {
            row.config.arguments = *change.arguments;
        }
        // The merged configuration is checked as a whole before anything is written: a valid new
        // start type together with a relative program path changes neither.
        error = CheckConfig(row.config);
        if (error != kErrorSuccess) {
            return error;
        }
        return ServiceTable::UpdateConfigNoLock(db, row);
    }));
}

uint32_t EnumServices(std::vector<ServiceEntry>* services) {
    if (services == nullptr) {
        return Done(kErrorInvalidParameter);
    }
    // Cleared up front, so a failed read leaves an empty list and not an old one.
    services->clear();
    std::vector<ServiceRow> rows;
    uint32_t error = ServiceTable::Read([&](sqlite3* db) { return ServiceTable::AllNoLock(db, &rows); });
    if (error != kErrorSuccess) {
        return Done(error);
    }
    for (ServiceRow& row : rows) {
        // The list is a snapshot from one read transaction. Rows whose process has ended are
        // brought up to date one at a time afterwards, and FindCurrent overwrites the row in place
        // with its settled form.
        if (ServiceTable::IsDead(row) && FindCurrent(row.config.name, &row) != kErrorSuccess) {
            continue; // removed as it ended
        }
        ServiceEntry entry;
        entry.config = row.config;
        entry.query.status = row.status;
        entry.query.processId = row.status.currentState == kServiceStopped ? 0 : row.pid;
        entry.query.startedAt = row.startedAt;
        entry.query.deletePending = row.deletePending;
        services->push_back(std::move(entry));
    }
    return Done(kErrorSuccess);
}

// Polls the table, so a state that comes and goes between two looks can be missed. The state is
// tested before the deadline, so a timeout of 0 still makes one full check.
uint32_t WaitForServiceState(const std::string& name, uint32_t state, uint32_t timeoutMs, ServiceQuery* last) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ServiceQuery query;
    for (;;) {
        uint32_t error = QueryService(name, &query);
        // Also copied when the query failed; query then still holds the values of the previous
        // look, or its initial ones on the first.
        if (last != nullptr) {
            *last = query;
        }
        // A service marked for deletion may vanish as it stops, so a wait for the stopped state
        // can end with kErrorServiceDoesNotExist.
        if (error != kErrorSuccess) {
            return Done(error);
        }
        if (query.status.currentState == state) {
            return Done(kErrorSuccess);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Done(kErrorServiceRequestTimeout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStatePollMs));
    }
}

// Starts the services one after another, each StartService call waiting for its service to reach
// the dispatcher, so a slow one delays those behind it. A failure does not end the loop: results
// gets each attempt, and the return value is the first error.
uint32_t StartAutoServices(std::vector<std::pair<std::string, uint32_t>>* results) {
    if (results != nullptr) {
        results->clear();
    }
    std::vector<ServiceEntry> services;
    uint32_t error = EnumServices(&services);
    if (error != kErrorSuccess) {
        return Done(error);
    }
    uint32_t first = kErrorSuccess;
    for (const ServiceEntry& entry : services) {
        // These values come from the list taken above and may be out of date; StartService checks
        // them again within its own transaction.
        if (entry.config.startType != StartType::Auto || entry.query.deletePending ||
            entry.query.status.currentState != kServiceStopped) {
            continue;
        }
        uint32_t result = StartService(entry.config.name);
        if (results != nullptr) {
            results->emplace_back(entry.config.name, result);
        }
        if (result != kErrorSuccess && first == kErrorSuccess) {
            first = result;
        }
    }
    return Done(first);
}

// Auto and Demand each have two accepted spellings. *type stays untouched when the text matches
// none, and unlike the calls above this does not set the last error.
bool ParseStartType(const std::string& text, StartType* type) {
    std::string folded = registry::FoldName(text);
    if (type == nullptr) {
        return false;
    }
    if (folded == "AUTO" || folded == "AUTOMATIC") {
        *type = StartType::Auto;
    } else if (folded == "DEMAND" || folded == "MANUAL") {
        *type = StartType::Demand;
    } else if (folded == "DISABLED") {
        *type = StartType::Disabled;
    } else {
        return false;
    }
    return true;
}

// The switch has no default, so compilers can warn when an enumerator is added without a name; the
// return after it serves values outside the enum. The strings are literals that callers must not
// free.
const char* StartTypeName(StartType type) {
    switch (type) {
    case StartType::Auto:
        return "auto";
    case StartType::Demand:
        return "demand";
    case StartType::Disabled:
        return "disabled";
    }
    return "unknown";
}

// The state is a plain number that may come from a service's reply, so unlisted values need the
// default.
const char* StateName(uint32_t state) {
    switch (state) {
    case kServiceStopped:
        return "STOPPED";
    case kServiceStartPending:
        return "START_PENDING";
    case kServiceStopPending:
        return "STOP_PENDING";
    case kServiceRunning:
        return "RUNNING";
    case kServiceContinuePending:
        return "CONTINUE_PENDING";
    case kServicePausePending:
        return "PAUSE_PENDING";
    case kServicePaused:
        return "PAUSED";
    default:
        return "UNKNOWN";
    }
}

} // namespace services
} // namespace platform
