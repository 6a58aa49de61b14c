// kyvsc: installs, removes, starts, stops and shows the machine's services from a shell.
//
//   kyvsc install NAME PROGRAM [--display X] [--description X] [--start auto|demand|disabled] [-- ARGS...]
//   kyvsc config NAME [--display X] [--description X] [--start auto|demand|disabled]
//   kyvsc remove NAME
//   kyvsc start NAME [ARGS...]        ARGS reach the service main after the service name
//   kyvsc stop NAME [--wait MS]       with --wait, waits until the service has stopped
//   kyvsc query NAME
//   kyvsc list
//   kyvsc start-auto                  starts every auto-start service that is stopped
//
// Exit code: 0 on success, else the platform error number; numbers above 255 (the service errors 1052..1073
// and the like) exit with 255, the full number being in the message on standard error. A wrong command line
// exits with 87 (the parameter is incorrect).
#include "platform/Security.h"
#include "platform/Services.h"
#include "platform/WinError.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace platform::services;

namespace {

// One string joined from adjacent literals. Usage prints it to standard error after a problem, and
// the help command prints it alone to standard output. A change to a command in main or to an
// option in ParseConfigOptions has to be repeated here by hand.
constexpr const char* kUsage =
    "usage: kyvsc install NAME PROGRAM [--display X] [--description X] [--start auto|demand|disabled] [-- ARGS...]\n"
    "       kyvsc config NAME [--display X] [--description X] [--start auto|demand|disabled]\n"
    "       kyvsc remove NAME\n"
    "       kyvsc start NAME [ARGS...]\n"
    "       kyvsc stop NAME [--wait MS]\n"
    "       kyvsc query NAME\n"
    "       kyvsc list\n"
    "       kyvsc start-auto\n";

// The largest exit code a process can report; larger platform numbers are reported as this.
constexpr uint32_t kMaxExitCode = 255;

// Caps the number because the system keeps only the low eight bits of an exit status. Uncapped,
// 1060 would arrive as 36, and 1024 as 0, which a script would take for success. Here 5 stays 5
// and 1060 becomes 255.
int ExitCodeOf(uint32_t error) {
    if (error == kErrorSuccess) {
        return 0;
    }
    return static_cast<int>(error > kMaxExitCode ? kMaxExitCode : error);
}

// Texts for the numbers the shared table does not know yet.
const char* TextOf(uint32_t error) {
    // These cases are tried first; every other number gets its text from the shared table.
    switch (error) {
    case kErrorInvalidServiceControl:
        return "The requested control is not valid for this service.";
    case kErrorServiceDisabled:
        return "The service cannot be started, either because it is disabled or because it has no enabled "
               "devices associated with it.";
    default:
        return ErrorText(error);
    }
}

// Reports a failed platform call with its full number, which the exit code may not be able to
// carry, and returns that exit code. StartAuto calls it only for the message and ignores the
// result.
int Fail(const std::string& what, uint32_t error) {
    std::fprintf(stderr, "kyvsc: %s: error %u: %s\n", what.c_str(), error, TextOf(error));
    if (error == kErrorAccessDenied && !platform::ProcessInMachineGroup()) {
        // Not a refusal of this service or of the action: the machine serves this user nothing.
        const std::string user = platform::CurrentUserName();
        // The four arguments follow the order of the sentence: user, group, then group and user
        // again for the usermod command.
        std::fprintf(stderr,
                     "kyvsc: the user %s is not in the group %s, whose members use the machine's services (sudo "
                     "usermod -aG %s %s, then log in again)\n",
                     user.c_str(), platform::kMachineGroup, platform::kMachineGroup, user.c_str());
    }
    return ExitCodeOf(error);
}

// Prints the specific problem first and the whole syntax after it. The result is the
// invalid-parameter number, so a wrong command line gives the same exit code as a platform call
// that fails with that error.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "kyvsc: %s\n%s", problem.c_str(), kUsage);
    return static_cast<int>(kErrorInvalidParameter);
}

// Puts the name in quotes for messages, so that spaces or an empty name stay visible.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// An absolute form of a program path given on the command line.
std::string AbsoluteProgram(const std::string& program) {
    char resolved[PATH_MAX];
    // A relative path has meaning only in this shell's directory, so it is made absolute before it
    // goes into the configuration. realpath also follows symbolic links, so the result names the
    // link's target rather than the link. It fails if the file does not exist, and the steps below
    // cover that case. PATH is not searched: a bare "tool" means the one in the current directory.
    if (::realpath(program.c_str(), resolved) != nullptr) {
        return resolved;
    }
    if (!program.empty() && program[0] == '/') {
        return program;
    }
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof(cwd)) == nullptr) {
        return program;
    }
    // A missing relative program still gets an absolute form: "bin/svc" typed in /opt becomes
    // "/opt/bin/svc". Nothing is normalized here, so "./svc" would become "/opt/./svc".
    return std::string(cwd) + "/" + program;
}

// Prints the stored configuration first and the live status after it, one field per line with
// aligned labels. Scripts may read this output, so treat the labels as part of the interface.
void PrintQuery(const ServiceConfig& config, const ServiceQuery& query) {
    std::printf("SERVICE_NAME       : %s\n", config.name.c_str());
    std::printf("DISPLAY_NAME       : %s\n", config.displayName.c_str());
    std::printf("DESCRIPTION        : %s\n", config.description.c_str());
    std::printf("PROGRAM            : %s\n", config.program.c_str());
    std::printf("START_TYPE         : %s\n", StartTypeName(config.startType));
    std::printf("STATE              : %u  %s%s\n", query.status.currentState, StateName(query.status.currentState),
                query.deletePending ? " (marked for delete)" : "");
    // Names are added for the three known bits, each with its own leading space, so they can
    // follow the hex number directly. A bit without a name here still shows in that number.
    std::string accepts;
    if (query.status.controlsAccepted & kAcceptStop) {
        accepts += " STOPPABLE";
    }
    if (query.status.controlsAccepted & kAcceptPauseContinue) {
        accepts += " PAUSABLE";
    }
    if (query.status.controlsAccepted & kAcceptShutdown) {
        accepts += " ACCEPTS_SHUTDOWN";
    }
    std::printf("CONTROLS_ACCEPTED  : 0x%x%s\n", query.status.controlsAccepted, accepts.c_str());
    std::printf("WIN32_EXIT_CODE    : %u\n", query.status.win32ExitCode);
    std::printf("SERVICE_EXIT_CODE  : %u\n", query.status.serviceSpecificExitCode);
    std::printf("CHECKPOINT         : %u\n", query.status.checkPoint);
    std::printf("WAIT_HINT          : %u\n", query.status.waitHint);
    std::printf("PID                : %u\n", query.processId);
    // Zero means that no start time is known, and the line is left out rather than showing 1970.
    // Other values are seconds since the epoch and are printed in the local time zone.
    if (query.startedAt != 0) {
        std::time_t started = static_cast<std::time_t>(query.startedAt);
        char when[64];
        std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", std::localtime(&started));
        std::printf("STARTED            : %s\n", when);
    }
}

// Reads the options shared by install and config from args[from...]; stops at "--".
bool ParseConfigOptions(const std::vector<std::string>& args, size_t from, ServiceConfigChange* change, size_t* end,
                        std::string* problem) {
    // Options come in pairs: i stands on the option, and the body moves it on to the value. For
    // "kyvsc install svc prog --start auto -- -v" the scan starts at 4, takes the value at 5 and
    // stops at the "--" at 6, so *end is 6. Without "--", *end is args.size(). It is set only on
    // success.
    size_t i = from;
    for (; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--") {
            break;
        }
        if (i + 1 >= args.size()) {
            *problem = "option " + option + " needs a value";
            return false;
        }
        // The value is taken whatever it looks like, so "--display --" sets the display name to
        // "--" and does not end the options. If an option is repeated, the last value wins.
        const std::string& value = args[++i];
        if (option == "--display") {
            // Only options that were given are filled in. The callers rely on this: Install puts
            // defaults in the empty fields, and Config passes them on still unset.
            change->displayName = value;
        } else if (option == "--description") {
            change->description = value;
        } else if (option == "--start") {
            StartType type;
            if (!ParseStartType(value, &type)) {
                *problem = "the start type must be auto, demand or disabled, not \"" + value + "\"";
                return false;
            }
            change->startType = type;
        } else {
            *problem = "unknown option " + option;
            return false;
        }
    }
    *end = i;
    return true;
}

// Parses the whole command line before calling InstallService, so a wrong option never leaves a
// half-configured service behind.
int Install(const std::vector<std::string>& args) {
    if (args.size() < 4) {
        return Usage("install needs a service name and a program");
    }
    ServiceConfig config;
    config.name = args[2];
    config.program = AbsoluteProgram(args[3]);
    ServiceConfigChange options;
    size_t end = 0;
    std::string problem;
    if (!ParseConfigOptions(args, 4, &options, &end, &problem)) {
        return Usage(problem);
    }
    // A new service needs a value for each field, so options that were not given get defaults
    // here: empty texts and a start on demand.
    config.displayName = options.displayName.value_or("");
    config.description = options.description.value_or("");
    config.startType = options.startType.value_or(StartType::Demand);
    // If end is below the size, args[end] is the "--" itself, so the program's arguments begin one
    // past it. With "--" at 6 of 8 they are just args[7]; a "--" at the very end gives an empty
    // list.
    if (end < args.size()) {
        config.arguments.assign(args.begin() + static_cast<long>(end) + 1, args.end());
    }
    uint32_t error = InstallService(config);
    if (error != kErrorSuccess) {
        return Fail("cannot install service " + Quoted(config.name), error);
    }
    std::printf("Service %s installed (%s start): %s\n", Quoted(config.name).c_str(), StartTypeName(config.startType),
                config.program.c_str());
    return 0;
}

// Sends only the given options to ChangeServiceConfig. With no options at all, an empty change is
// still sent and its result reported.
int Config(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        return Usage("config needs a service name");
    }
    ServiceConfigChange change;
    size_t end = 0;
    std::string problem;
    // Stopping short of the end means that a "--" was found, which only install accepts. In that
    // case the parser has left problem empty, and this is how the next line picks its message.
    if (!ParseConfigOptions(args, 3, &change, &end, &problem) || end != args.size()) {
        return Usage(problem.empty() ? "config takes no program arguments" : problem);
    }
    uint32_t error = ChangeServiceConfig(args[2], change);
    if (error != kErrorSuccess) {
        return Fail("cannot change service " + Quoted(args[2]), error);
    }
    std::printf("Service %s changed.\n", Quoted(args[2]).c_str());
    return 0;
}

// Asks for the removal, then queries the service to tell which of two outcomes to report, since
// success does not mean that the service is already gone.
int Remove(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        return Usage("remove needs one service name");
    }
    uint32_t error = RemoveService(args[2]);
    if (error != kErrorSuccess) {
        return Fail("cannot remove service " + Quoted(args[2]), error);
    }
    ServiceQuery query;
    // A service that can still be queried and is pending deletion disappears only once it stops,
    // so the message says so instead of claiming it was removed.
    if (QueryService(args[2], &query) == kErrorSuccess && query.deletePending) {
        std::printf("Service %s marked for delete: it is removed when it stops.\n", Quoted(args[2]).c_str());
    } else {
        std::printf("Service %s removed.\n", Quoted(args[2]).c_str());
    }
    return 0;
}

// Passes everything after the name to the service unchanged, including words that look like
// options. With no such words the list is empty.
int Start(const std::vector<std::string>& args) {
    if (args.size() < 3) {
        return Usage("start needs a service name");
    }
    std::vector<std::string> serviceArgs(args.begin() + 3, args.end());
    uint32_t error = StartService(args[2], serviceArgs);
    if (error != kErrorSuccess) {
        return Fail("cannot start service " + Quoted(args[2]), error);
    }
    // A fresh query supplies the state and process number, so the message shows what the service
    // has reached rather than assuming that it runs.
    ServiceQuery query;
    QueryService(args[2], &query);
    std::printf("Service %s started: %s (pid %u)\n", Quoted(args[2]).c_str(), StateName(query.status.currentState),
                query.processId);
    return 0;
}

// Sends the stop control and, if --wait was given, waits for the stopped state. Without --wait,
// success means only that the control was accepted, and the printed state may still be a pending
// one.
int Stop(const std::vector<std::string>& args) {
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "--wait")) {
        return Usage("stop takes a service name and optionally --wait MS");
    }
    // -1 stands for no --wait. Zero is a valid time and still goes through WaitForServiceState, so
    // the two must stay distinct.
    long waitMs = -1;
    if (args.size() == 5) {
        char* end = nullptr;
        waitMs = std::strtol(args[4].c_str(), &end, 10);
        // Refuses text without digits, where end has not moved, and text with a tail such as
        // "500ms". Negative numbers are refused because -1 has its own meaning here.
        if (end == args[4].c_str() || *end != '\0' || waitMs < 0) {
            return Usage("--wait needs a number of milliseconds");
        }
    }
    ServiceStatus status;
    uint32_t error = ControlService(args[2], kControlStop, &status);
    if (error != kErrorSuccess) {
        return Fail("cannot stop service " + Quoted(args[2]), error);
    }
    std::printf("Service %s: %s\n", Quoted(args[2]).c_str(), StateName(status.currentState));
    // A service that is already stopped needs no wait, even if one was asked for.
    if (waitMs < 0 || status.currentState == kServiceStopped) {
        return 0;
    }
    ServiceQuery query;
    error = WaitForServiceState(args[2], kServiceStopped, static_cast<uint32_t>(waitMs), &query);
    // A service marked for delete is removed when it stops, so it can vanish during the wait. Its
    // absence then proves that it stopped, and this counts as success.
    if (error == kErrorServiceDoesNotExist) {
        std::printf("Service %s: STOPPED (and removed)\n", Quoted(args[2]).c_str());
        return 0;
    }
    if (error != kErrorSuccess) {
        return Fail("service " + Quoted(args[2]) + " did not stop within " + std::to_string(waitMs) + " ms (" +
                        StateName(query.status.currentState) + ")",
                    error);
    }
    std::printf("Service %s: STOPPED (exit code %u)\n", Quoted(args[2]).c_str(), query.status.win32ExitCode);
    return 0;
}

// Needs both the configuration and the status, which come from separate calls. The second is made
// only if the first succeeds, so the error reported is that of the first call to fail.
int Query(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        return Usage("query needs one service name");
    }
    ServiceConfig config;
    ServiceQuery query;
    uint32_t error = QueryServiceConfig(args[2], &config);
    if (error == kErrorSuccess) {
        error = QueryService(args[2], &query);
    }
    if (error != kErrorSuccess) {
        return Fail("cannot query service " + Quoted(args[2]), error);
    }
    PrintQuery(config, query);
    return 0;
}

// Prints a table, one service per row. The widths are minimums: a name over 24 characters is
// printed in full and shifts the rest of its row. The display name comes last, where its length
// disturbs no other column.
int List() {
    std::vector<ServiceEntry> services;
    uint32_t error = EnumServices(&services);
    if (error != kErrorSuccess) {
        return Fail("cannot list the services", error);
    }
    std::printf("%-24s %-14s %-9s %7s  %s\n", "NAME", "STATE", "START", "PID", "DISPLAY NAME");
    for (const ServiceEntry& entry : services) {
        std::printf("%-24s %-14s %-9s %7u  %s\n", entry.config.name.c_str(), StateName(entry.query.status.currentState),
                    StartTypeName(entry.config.startType), entry.query.processId, entry.config.displayName.c_str());
    }
    return 0;
}

// Works with two results: a list with one entry per service tried, and one overall error. A failed
// entry is printed and the loop goes on, so every entry gets its line.
int StartAuto() {
    std::vector<std::pair<std::string, uint32_t>> results;
    uint32_t error = StartAutoServices(&results);
    for (const auto& result : results) {
        if (result.second == kErrorSuccess) {
            std::printf("Service %s started.\n", Quoted(result.first).c_str());
        } else {
            Fail("cannot start service " + Quoted(result.first), result.second);
        }
    }
    if (results.empty() && error == kErrorSuccess) {
        std::printf("No auto-start service to start.\n");
    }
    // With an empty list no line has explained the error yet, so it is reported here. Otherwise
    // the services have had their lines, and the overall error only sets the exit code.
    if (error != kErrorSuccess && results.empty()) {
        return Fail("cannot start the auto-start services", error);
    }
    return ExitCodeOf(error);
}

} // namespace

int main(int argc, char** argv) {
    // Unlike kyvreg, this list keeps the program name at index 0. The command is therefore args[1]
    // and the service name args[2], and the index and size checks in the functions above count on
    // that.
    std::vector<std::string> args(argv, argv + argc);
    if (args.size() < 2) {
        return Usage("no command given");
    }
    const std::string& command = args[1];
    if (command == "install") {
        return Install(args);
    }
    if (command == "config") {
        return Config(args);
    }
    if (command == "remove") {
        return Remove(args);
    }
    if (command == "start") {
        return Start(args);
    }
    if (command == "stop") {
        return Stop(args);
    }
    if (command == "query") {
        return Query(args);
    }
    // Commands without arguments check the count here, because their functions do not receive
    // args. With extra words they fall through to the usage message at the end.
    if (command == "list" && args.size() == 2) {
        return List();
    }
    if (command == "start-auto" && args.size() == 2) {
        return StartAuto();
    }
    // Help that was asked for is a success: it goes to standard output and exits with 0, while
    // Usage writes to standard error and returns an error code.
    if (command == "help" || command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage("unknown command \"" + command + "\"");
}
