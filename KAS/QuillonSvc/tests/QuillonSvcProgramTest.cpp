// The QuillonSvc program: its console run, its command line and its service run under the platform's service
// control. Each test has its own machine root and its own program folder with its own settings file.
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/Services.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace svc = platform::services;
namespace reg = platform::registry;
using quillontest::ReadFile;
using quillontest::ReadLines;
using quillontest::WaitUntil;

namespace {

// Anchored at the line start and ending after " : ", so the suffix of a match is exactly the
// message, which may be empty.
const std::regex kDebugPrefix(R"(^\[KYVERN\]\[QL\] \(ID:[0-9a-f]{3}\) \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} : )");
// Four fields, each closed by '>': date, time, a node name without '>' and a decimal process
// number. The message may contain '>' itself, as the header line does, because the match ends
// after the fourth.
const std::regex kPrintPrefix(R"(^\d{4}-\d{2}-\d{2}>\d{2}:\d{2}:\d{2}\.\d{3}>[^>]+>\d+>)");

// Compared as whole messages, so the spaces count: the three after "Ending" bring both lines to
// the same column.
constexpr const char* kStartLine = "Starting Quillon Service -------->>>>>>>";
constexpr const char* kEndLine = "Ending   Quillon Service -------->>>>>>>";
constexpr const char* kHeaderLine =
    "Message>Printer Name>Job Name>Job ID>Job Computer Name>Job User Name>Status>RawStatus";

// Runs the real program as a child process and judges it from outside: by its exit code, the debug
// log under the machine root, the print log in the program folder, and the state the service
// control reports.
class QuillonSvcProgram : public ::testing::Test {
protected:
    void SetUp() override { program_.WriteSampleSettings(); }

    void TearDown() override {
        // A service left running by a failed test is killed: nothing outlives the test.
        svc::ServiceQuery query;
        // The query fails when no service is installed, and a process number of 0 means that none
        // is running; in both cases there is nothing to kill.
        if (svc::QueryService("QuillonSvc", &query) == platform::kErrorSuccess && query.processId != 0) {
            ::kill(static_cast<pid_t>(query.processId), SIGKILL);
        }
    }

    // The tests set this before they start the program. With 1 the debug lines are expected, with
    // 0 none.
    void SwitchDebugLog(uint32_t value) {
        ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", "KASQLS", value),
                  platform::kErrorSuccess);
    }

    // The messages of the service's debug lines (after their prefix), in order.
    std::vector<std::string> DebugMessages() {
        std::vector<std::string> messages;
        for (const std::string& line : ReadLines(root_.Path() + "/log/debug.log")) {
            std::smatch match;
            if (std::regex_search(line, match, kDebugPrefix)) {
                // Copied with str(), because the suffix refers into the line, which is gone after
                // this pass of the loop.
                messages.push_back(match.suffix().str());
            } else {
                // Lines without the service's tag are skipped, but a tagged line whose prefix does
                // not match is reported, so a format error cannot hide as a missing message.
                EXPECT_EQ(line.find("[KYVERN][QL]"), std::string::npos) << "malformed: " << line;
            }
        }
        return messages;
    }

    // The messages of the print log (after the date, time, node and process fields).
    std::vector<std::string> PrintLogMessages() {
        std::vector<std::string> messages;
        for (const std::string& line : ReadLines(program_.Path() + "/Log/Prnlog.log")) {
            std::smatch match;
            if (std::regex_search(line, match, kPrintPrefix)) {
                // Lines that do not match are dropped without a report, so exact comparisons of
                // the result cover just the well-formed lines.
                messages.push_back(match.suffix().str());
            }
        }
        return messages;
    }

    // Searches the raw text, which suits polling: it needs no parsed line, just the wanted words
    // somewhere in the file.
    bool PrintLogHas(const std::string& text) {
        return ReadFile(program_.Path() + "/Log/Prnlog.log").find(text) != std::string::npos;
    }

    // Runs QuillonSvc with the switch to its end and returns its exit code.
    int Run(const std::string& command, int timeoutMs = 60000) {
        return kyvtest::RunProgram(program_.Program(), {command}, timeoutMs);
    }

    kyvtest::TempMachineRoot root_;
    quillontest::ProgramFolder program_;
};

// Every expected message appears, in this order, among the actual ones.
void ExpectInOrder(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // The position moves forward only and steps past each match, so a message expected twice needs
    // two lines. With A, B, A as the actual list, expecting A, A succeeds at 0 and 2, while B, B
    // fails: the second search runs to 3, the end.
    size_t at = 0;
    for (const std::string& message : expected) {
        while (at < actual.size() && actual[at] != message) {
            ++at;
        }
        // Stops at the first miss, since the position is then at the end and the later messages
        // would fail as well.
        ASSERT_LT(at, actual.size()) << "missing or out of order: " << message;
        ++at;
    }
}

} // namespace

TEST_F(QuillonSvcProgram, ConsoleRunLogsItsStartAndStopsOnAKeyPress) {
    SwitchDebugLog(1);
    quillontest::ConsoleChild child(program_.Program(), {"-csl"});
    // The start line in the print log is the sign that the run is up; the key is pressed after
    // that.
    ASSERT_TRUE(WaitUntil([&] { return PrintLogHas(kStartLine); }, 15000));
    ASSERT_TRUE(child.PressKey());
    // Starts at -1 so that a value which was not filled in cannot pass for success.
    int exitCode = -1;
    ASSERT_TRUE(child.Wait(15000, &exitCode));
    EXPECT_EQ(exitCode, 0);

    // An exact comparison: one header, one start and one end, with nothing between or after them.
    EXPECT_EQ(PrintLogMessages(), (std::vector<std::string>{kHeaderLine, kStartLine, kEndLine}));
    const std::vector<std::string> messages = DebugMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), ""); // the entry's empty line
    // The frame's own lines, in start and stop order (the components log their own lines between them).
    ExpectInOrder(
        messages,
        {
            "[INFO   ] [Service] [Enter] {wmain}",
            "[DEBUG  ] [Service] [Command line] [-csl] {ServiceMainProc}",
            "[INFO   ] [Service] [Initializing] {InitKyvQL}",
            "[INFO   ] [FactoryAppParamManager] [Building] {quillon::FactoryAppParamManager::Build}",
            "[INFO   ] [AppParamManager] [Creating] {quillon::AppParamManager::AppParamManager}",
            "[INFO   ] [AppParamManager] [Initializing] [pass] {quillon::AppParamManager::Initialize}",
            "[INFO   ] [Service] [Starting] {StartKyvQL}",
            "[INFO   ] [FactoryChkSwUpdSupervisor] [Building] {quillon::FactoryChkSwUpdSupervisor::Build}",
            "[INFO   ] [FactoryGloNotSupervisor] [Building] {quillon::FactoryGloNotSupervisor::Build}",
            "[INFO   ] [FactoryPrinterConnectionManager] [Building] {quillon::FactoryPrinterConnectionManager::Build}",
            "[INFO   ] [AppParamManager] [Destructing] {quillon::AppParamManager::~AppParamManager}",
            "[INFO   ] [Service] [Ending] {StopKyvQL}",
            "[INFO   ] [Service] [Exit] {wmain}",
        });
}

TEST_F(QuillonSvcProgram, ConsoleRunStopsOnSigtermAndLogsNothingWhenSwitchedOff) {
    SwitchDebugLog(0);
    quillontest::ConsoleChild child(program_.Program(), {"-CSL"}); // switches are compared without case
    ASSERT_TRUE(WaitUntil([&] { return PrintLogHas(kStartLine); }, 15000));
    child.Signal(SIGTERM);
    int exitCode = -1;
    ASSERT_TRUE(child.Wait(15000, &exitCode));
    // A process killed by the signal would not end with code 0, so the program caught SIGTERM and
    // shut down in order.
    EXPECT_EQ(exitCode, 0);
    // The same three lines as in the run with debug output: the debug switch does not affect the
    // print log.
    EXPECT_EQ(PrintLogMessages(), (std::vector<std::string>{kHeaderLine, kStartLine, kEndLine}));
    EXPECT_TRUE(DebugMessages().empty());
}

// A stop while the console run still reads its settings file ends the run there. The file is a pipe the test
// keeps writing one endless comment into, so the reading would never end by itself.
TEST_F(QuillonSvcProgram, SigtermEndsTheConsoleRunWhileItReadsTheSettingsFile) {
    SwitchDebugLog(1);
    const std::string settings = program_.Path() + "/QuillonSvc.dat";
    ASSERT_EQ(::unlink(settings.c_str()), 0);
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    struct sigaction ignore {};
    struct sigaction previous {};
    // With SIGPIPE ignored, a write to a pipe that has lost its reader fails with an error instead
    // of ending the test process.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous); // the program's end breaks the pipe under the writer

    quillontest::ConsoleChild child(program_.Program(), {"-csl"});
    // A non-blocking open for writing fails as long as nobody has the pipe open for reading, hence
    // the retries below.
    int fifo = -1;
    // The open succeeds once the program opened the file for reading: it hears its stop from then on.
    ASSERT_TRUE(WaitUntil([&] { return (fifo = ::open(settings.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 15000));
    // Opens a comment that is not closed by what follows, so the parser has to keep asking for
    // more input.
    const std::string head = "<?xml version=\"1.0\"?>\n<QuillonSvc>\n<!--";
    ASSERT_EQ(::write(fifo, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    child.Signal(SIGTERM);
    const std::string comment(64 * 1024, 'c');
    int exitCode = -1;
    const bool ended = WaitUntil(
        [&] {
            // EAGAIN means the pipe is full and the program is merely behind. Another error means
            // that the reading end is closed, so it is worth waiting for the exit.
            if (::write(fifo, comment.data(), comment.size()) < 0 && errno != EAGAIN) {
                return child.Wait(15000, &exitCode); // the program closed the file: it is ending
            }
            // A wait of 0 only polls, so the feeding goes on while the program still runs.
            return child.Wait(0, &exitCode);
        },
        20000);
    ::close(fifo);
    ::sigaction(SIGPIPE, &previous, nullptr);
    // Checked after the pipe is closed and the signal handling restored, so a failure leaves
    // neither behind.
    ASSERT_TRUE(ended) << "still reading after SIGTERM";
    EXPECT_EQ(exitCode, 0);

    const std::vector<std::string> messages = DebugMessages();
    ExpectInOrder(messages, {"[INFO   ] [Service] [Load Settings file stopped] {ServiceMainProc}",
                             "[INFO   ] [Service] [Exit] {wmain}"});
    // The stop came before initialisation: that step has no line here, and the print log has no
    // messages.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "[INFO   ] [Service] [Initializing] {InitKyvQL}"), 0);
    EXPECT_TRUE(PrintLogMessages().empty());
}

TEST_F(QuillonSvcProgram, PrintLogThatCannotBeOpenedIsReportedOnce) {
    SwitchDebugLog(1);
    // A regular file in the place of a parent folder makes the path impossible to create even for
    // an administrator, whom missing permissions would not stop.
    quillontest::WriteFile(program_.Path() + "/blocker", "a file where the folder should be");
    program_.WriteSampleSettings(
        {{"PrintLogIsRelativeOutputdir", "0"}, {"PrintLogOutputdir", program_.Path() + "/blocker/Log"}});
    quillontest::ConsoleChild child(program_.Program(), {"-csl"});
    // The test waits on the debug log here, because the print log that normally shows the start
    // cannot be written.
    const std::string starting = "[INFO   ] [Service] [Starting] {StartKyvQL}";
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::vector<std::string> messages = DebugMessages();
            return std::find(messages.begin(), messages.end(), starting) != messages.end();
        },
        15000));
    ASSERT_TRUE(child.PressKey());
    int exitCode = -1;
    ASSERT_TRUE(child.Wait(15000, &exitCode));
    EXPECT_EQ(exitCode, 0);
    const std::vector<std::string> messages = DebugMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "[INFO   ] [Service] [Initializing] [fail] [no print logger] {InitKyvQL}"),
              1);
    // The missing print log is not fatal: the service still starts, waits for the key and ends
    // with code 0.
    ExpectInOrder(messages, {starting, "[INFO   ] [Service] [Ending] {StopKyvQL}"});
}

TEST_F(QuillonSvcProgram, SettingsFileWithoutAUsableServiceNameFailsEveryCommand) {
    SwitchDebugLog(1);
    struct Case {
        const char* what;
        std::string settings; // "" = no file
    };
    const Case cases[] = {
        {"no settings file", ""},
        {"no SvcName", quillontest::SettingsFileText({{"AppUniqueID", "X"}})},
        {"empty SvcName", quillontest::SettingsFileText({{"SvcName", ""}})},
        {"not XML", "<QuillonSvc><Data name=\"SvcName\">"},
    };
    // Each pass first removes the file of the previous one, so the first case really runs without
    // a settings file.
    for (const Case& c : cases) {
        ::unlink((program_.Path() + "/QuillonSvc.dat").c_str());
        if (!c.settings.empty()) {
            quillontest::WriteFile(program_.Path() + "/QuillonSvc.dat", c.settings);
        }
        // No key is pressed: the console run has to give up by itself.
        EXPECT_EQ(Run("-csl"), 1) << c.what;
        EXPECT_EQ(Run("-i"), 1) << c.what;
    }
    const std::vector<std::string> messages = DebugMessages();
    // Four cases with two runs each make 8 lines.
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "[ERROR  ] [Service] [Load Settings file failed] {ServiceMainProc}"),
              8);
    std::vector<svc::ServiceEntry> services;
    ASSERT_EQ(svc::EnumServices(&services), platform::kErrorSuccess);
    // The failed -i runs must not have left a service behind.
    EXPECT_TRUE(services.empty());
}

TEST_F(QuillonSvcProgram, WithoutTheServiceControlTheServiceRunFails) {
    SwitchDebugLog(1);
    // Without a switch the program takes the service path. Error 1063 is what the dispatcher
    // reports when the process was not started by the service control.
    EXPECT_EQ(kyvtest::RunProgram(program_.Program(), {}, 20000), 1);
    EXPECT_EQ(Run("-x"), 1); // an unknown switch is taken as no switch
    const std::vector<std::string> messages = DebugMessages();
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(),
                   "[ERROR  ] [Service] [StartServiceCtrlDispatcher failed, error code = 1063] {ServiceMainProc}"),
        2);
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "[INFO   ] [Service] [The service is probably being started by the SCM] {ServiceMainProc}"),
              2);
}

TEST_F(QuillonSvcProgram, InstallStartStopAndRemoveOnDemand) {
    if (!platform::IsAdministrator()) {
        GTEST_SKIP() << "the service control needs an administrator";
    }
    SwitchDebugLog(1);
    ASSERT_EQ(Run("-i"), 0);
    // Creating an existing service fails with 1073, which the log check at the end expects.
    EXPECT_EQ(Run("-i"), 1); // already installed
    svc::ServiceConfig config;
    ASSERT_EQ(svc::QueryServiceConfig("QuillonSvc", &config), platform::kErrorSuccess);
    EXPECT_EQ(config.startType, svc::StartType::Demand);
    EXPECT_EQ(config.displayName, "QuillonSvc");
    EXPECT_EQ(config.description, "QuillonSvc");
    // The service is registered under its resolved path, so the expected path has its symbolic
    // links resolved too before the comparison.
    char real[PATH_MAX];
    ASSERT_NE(::realpath(program_.Program().c_str(), real), nullptr);
    EXPECT_EQ(config.program, real);
    // No arguments, because a start without a switch is what leads the program into its service
    // run.
    EXPECT_TRUE(config.arguments.empty());

    ASSERT_EQ(Run("-start"), 0);
    svc::ServiceQuery query;
    ASSERT_EQ(svc::QueryService("QuillonSvc", &query), platform::kErrorSuccess);
    EXPECT_EQ(query.status.currentState, svc::kServiceRunning);
    EXPECT_EQ(query.status.controlsAccepted, svc::kAcceptStop);
    // The checkpoint counts progress during a pending state and is back at 0 once the service
    // runs.
    EXPECT_EQ(query.status.checkPoint, 0u);
    // Checked without waiting: when -start returns, the start line is already written.
    EXPECT_TRUE(PrintLogHas(kStartLine));
    EXPECT_EQ(Run("-start"), 1); // already running

    // The stop control is answered at once and the service is stopped well within its stop-pending bound.
    const auto stopAt = std::chrono::steady_clock::now();
    svc::ServiceStatus status;
    ASSERT_EQ(svc::ControlService("QuillonSvc", svc::kControlStop, &status), platform::kErrorSuccess);
    EXPECT_EQ(status.currentState, svc::kServiceStopPending);
    // The wait allows 30 seconds although the limit below is 10, so a slow stop shows up as a
    // measured time and not as a timeout.
    ASSERT_EQ(svc::WaitForServiceState("QuillonSvc", svc::kServiceStopped, 30000, &query), platform::kErrorSuccess);
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(10));
    EXPECT_EQ(query.status.win32ExitCode, 0u);
    EXPECT_TRUE(PrintLogHas(kEndLine));

    // Stopping a stopped service counts as success, whereas after the removal the same command
    // fails because the service cannot be opened.
    EXPECT_EQ(Run("-stop"), 0); // already stopped
    EXPECT_EQ(Run("-u"), 0);
    EXPECT_EQ(Run("-u"), 1); // no longer there
    EXPECT_EQ(Run("-stop"), 1);

    // Follows the order of the commands above. The two 1060 lines, meaning no such service, come
    // from the second -u and the last -stop and differ in the function name.
    ExpectInOrder(
        DebugMessages(),
        {
            "[INFO   ] [Service] [Service 'QuillonSvc' installed] {InstallService}",
            "[ERROR  ] [Service] [Failed to create service 'QuillonSvc', error code = 1073] {InstallService}",
            "[INFO   ] [Service] [The service is probably being started by the SCM] {ServiceMainProc}",
            "[INFO   ] [Service] [Starting] {StartKyvQL}",
            "[INFO   ] [Service] [Service 'QuillonSvc' started] {StartServiceW}",
            "[WARNING] [Service] [Cannot start the service 'QuillonSvc' because it is already running] {StartServiceW}",
            "[INFO   ] [Service] [Ending] {StopKyvQL}",
            "[INFO   ] [Service] [Service 'QuillonSvc' already stopped] {StopService}",
            "[INFO   ] [Service] [Service 'QuillonSvc' uninstalled] {UninstallService}",
            "[ERROR  ] [Service] [OpenService failed, error code = 1060] {UninstallService}",
            "[ERROR  ] [Service] [OpenService failed, error code = 1060] {StopService}",
        });
}

TEST_F(QuillonSvcProgram, AutomaticStartServiceStopsWithTheStopCommand) {
    if (!platform::IsAdministrator()) {
        GTEST_SKIP() << "the service control needs an administrator";
    }
    // Installs for automatic start, where -i gave a start on demand; the upper case again relies
    // on switches being compared without case.
    ASSERT_EQ(Run("-IA"), 0);
    svc::ServiceConfig config;
    ASSERT_EQ(svc::QueryServiceConfig("QuillonSvc", &config), platform::kErrorSuccess);
    EXPECT_EQ(config.startType, svc::StartType::Auto);

    // Starts the installed automatic services as a system start would; the wait that follows gives
    // the service time to reach its running state.
    ASSERT_EQ(svc::StartAutoServices(), platform::kErrorSuccess);
    ASSERT_EQ(svc::WaitForServiceState("QuillonSvc", svc::kServiceRunning, 20000), platform::kErrorSuccess);
    EXPECT_EQ(Run("-stop"), 0);
    svc::ServiceQuery query;
    ASSERT_EQ(svc::QueryService("QuillonSvc", &query), platform::kErrorSuccess);
    // Queried right after the command without a wait, so -stop has to return only once the service
    // is stopped.
    EXPECT_EQ(query.status.currentState, svc::kServiceStopped);
    EXPECT_EQ(query.status.win32ExitCode, 0u);
    // The process itself is gone too, not just reported as stopped.
    EXPECT_EQ(query.processId, 0u);
    EXPECT_EQ(PrintLogMessages(), (std::vector<std::string>{kHeaderLine, kStartLine, kEndLine}));
    EXPECT_EQ(Run("-u"), 0);
}
