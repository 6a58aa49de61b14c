/*
 * Installs the helper program svc_sample as a service under a temporary machine root, runs it as a
 * real process and checks the states, exit codes and errors that the service calls and the kyvsc
 * command give back. A test typically builds a configuration with the fixture's Sample, installs
 * it, starts it and then polls, because starts and stops finish in another process. Gate files and
 * a journal in the root let a test hold the service in a pending state and read afterwards what
 * reached it. Teardown relies on the service table to find processes still alive.
 */
#include "platform/MachineDb.h"
#include "platform/MachineRoot.h"
#include "platform/ServiceDispatcher.h"
#include "platform/Services.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "ScopedEnv.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace platform::services;

namespace {

constexpr int kWaitMs = 10000;

// A file that is missing or cannot be opened gives an empty string, so a poll on the journal just
// finds no match yet.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the file exists with its content
// when the function returns.
void Touch(const std::string& path) {
    std::ofstream(path) << "open\n";
}

using kyvtest::WaitUntil;

// A missing stat entry means the process has ended and been reaped. State Z, ended but not yet
// reaped by its parent, counts as gone too, or a wait could hang on a parent that is slow to reap.
bool ProcessGone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return true;
    }
    // The command name stands in parentheses and may itself contain one, so the last closing
    // parenthesis is the one that ends it. The state letter follows after a space: in "42 (svc) Z
    // 1" the parenthesis is at index 7 and the Z at 9.
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

using kyvtest::ScopedEnv;

// TearDown runs before the members are destroyed, so root_ is still in place when the service
// table is read for leftover processes.
class ServicesTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Services run detached: end every process the table still names, and wait for it to be gone.
        std::vector<ServiceEntry> services;
        EnumServices(&services);
        for (const ServiceEntry& entry : services) {
            pid_t pid = static_cast<pid_t>(entry.query.processId);
            // A stopped service has process id 0, and kill with pid 0 would signal the test's own
            // process group.
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                WaitUntil([pid] { return ProcessGone(pid); }, kWaitMs);
            }
        }
        for (pid_t pid : extraPids_) {
            ::kill(pid, SIGKILL);
            WaitUntil([pid] { return ProcessGone(pid); }, kWaitMs);
        }
    }

    std::string File(const std::string& name) const { return root_.Path() + "/" + name; }

    // The start type stays at the configuration's default, which the first test reads back as
    // StartType::Demand. A test that needs another type changes the returned copy before
    // installing it.
    ServiceConfig Sample(const std::string& name, std::vector<std::string> args = {}) const {
        ServiceConfig config;
        config.name = name;
        config.displayName = name + " display";
        config.description = "A sample service";
        config.program = helper_;
        config.arguments = std::move(args);
        return config;
    }

    // Uses EXPECT because ASSERT needs a function that returns void. After a failed query the
    // caller goes on with whatever the query object holds, and the test is still marked as failed.
    ServiceQuery Query(const std::string& name) {
        ServiceQuery query;
        EXPECT_EQ(QueryService(name, &query), kErrorSuccess) << name;
        return query;
    }

    // A successful StartService does not yet mean running, as the service may still be
    // start-pending, hence the wait. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void StartRunning(const std::string& name) {
        ASSERT_EQ(StartService(name), kErrorSuccess);
        ASSERT_EQ(WaitForServiceState(name, kServiceRunning, kWaitMs), kErrorSuccess);
    }

    kyvtest::TempMachineRoot root_;
    std::string helper_ = kyvtest::TestsDir() + "/svc_sample";
    std::vector<pid_t> extraPids_;
};

} // namespace

// The two gate files hold the service in start-pending and then in stop-pending until the test
// creates them, so both short-lived states can be checked without a race.
TEST_F(ServicesTest, SampleServiceRunsThroughItsStatesAndIsRemoved) {
    const std::string journal = File("journal"), startGate = File("start.gate"), stopGate = File("stop.gate");
    ServiceConfig config = Sample(
        "KyvSample", {"--journal", journal, "--start-gate", startGate, "--stop-gate", stopGate, "--exit-code", "0"});
    ASSERT_EQ(InstallService(config), kErrorSuccess);
    ServiceConfig stored;
    // Looked up in lower case, yet the stored name keeps the spelling given at install.
    ASSERT_EQ(QueryServiceConfig("kyvsample", &stored), kErrorSuccess);
    EXPECT_EQ(stored.name, "KyvSample");
    EXPECT_EQ(stored.displayName, "KyvSample display");
    EXPECT_EQ(stored.arguments, config.arguments);
    EXPECT_EQ(stored.startType, StartType::Demand);
    EXPECT_EQ(Query("KyvSample").status.currentState, kServiceStopped);

    // These arguments belong to this start only and are not part of the stored ones. The journal
    // later shows them after the installed spelling KyvSample, not the upper-case name used here.
    ASSERT_EQ(StartService("KYVSAMPLE", {"alpha", "beta"}), kErrorSuccess);
    // Start-pending as the service last set it: the second report, 60000 ms, check point 2, no control.
    ASSERT_TRUE(WaitUntil([&] { return Query("KyvSample").status.checkPoint == 2; }, kWaitMs));
    ServiceQuery query = Query("KyvSample");
    EXPECT_EQ(query.status.currentState, kServiceStartPending);
    EXPECT_EQ(query.status.waitHint, 60000u);
    EXPECT_EQ(query.status.controlsAccepted, 0u);
    EXPECT_GT(query.processId, 0u);
    EXPECT_GT(query.startedAt, 0);
    // Start-pending already counts as running for a second start, while a stop is refused because
    // the service accepts no controls yet.
    EXPECT_EQ(StartService("KyvSample"), kErrorServiceAlreadyRunning);
    EXPECT_EQ(ControlService("KyvSample", kControlStop), kErrorServiceCannotAcceptControl);

    Touch(startGate);
    ASSERT_EQ(WaitForServiceState("KyvSample", kServiceRunning, kWaitMs, &query), kErrorSuccess);
    EXPECT_EQ(query.status.controlsAccepted, kAcceptStop);
    EXPECT_EQ(query.status.checkPoint, 0u);
    ServiceStatus status;
    // Interrogate succeeds although the accepted controls name only stop: it needs no accept flag.
    EXPECT_EQ(ControlService("KyvSample", kControlInterrogate, &status), kErrorSuccess);
    EXPECT_EQ(status.currentState, kServiceRunning);
    EXPECT_EQ(ControlService("KyvSample", kControlShutdown), kErrorInvalidServiceControl); // accepts stop only
    EXPECT_EQ(ControlService("KyvSample", 77), kErrorInvalidServiceControl);

    // Stop returns at once with the handler's stop-pending; the service holds it until the gate opens.
    ASSERT_EQ(ControlService("KyvSample", kControlStop, &status), kErrorSuccess);
    EXPECT_EQ(status.currentState, kServiceStopPending);
    // Waiting for the report with the 30000 ms hint makes sure the second stop is tried while the
    // gate still holds the service in stop-pending.
    ASSERT_TRUE(WaitUntil([&] { return Query("KyvSample").status.waitHint == 30000; }, kWaitMs));
    EXPECT_EQ(Query("KyvSample").status.currentState, kServiceStopPending);
    EXPECT_EQ(ControlService("KyvSample", kControlStop), kErrorServiceCannotAcceptControl);
    Touch(stopGate);
    ASSERT_EQ(WaitForServiceState("KyvSample", kServiceStopped, kWaitMs, &query), kErrorSuccess);
    EXPECT_EQ(query.status.win32ExitCode, 0u);
    EXPECT_EQ(query.processId, 0u);
    // With the process gone the error changes: a stop-pending service cannot accept the control, a
    // stopped one is not active.
    EXPECT_EQ(ControlService("KyvSample", kControlStop), kErrorServiceNotActive);

    // A file the service made is the machine group's, whatever umask the starting process had.
    struct stat st;
    ASSERT_EQ(::stat(journal.c_str(), &st), 0);
    // 0660 is read and write for owner and group and nothing for others. A file requested with
    // 0666 under the common umask 022 would come out as 0644 instead.
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    std::string lines = ReadFile(journal);
    EXPECT_NE(lines.find("main KyvSample alpha beta\n"), std::string::npos) << lines;
    // The two controls stand directly after each other, interrogate then stop, although shutdown
    // and 77 were sent in between: refused controls never reached the handler.
    EXPECT_NE(lines.find("control 4\ncontrol 1\nstatus 3 "), std::string::npos) << lines;
    EXPECT_NE(lines.find("status 1 0 0\n"), std::string::npos) << lines;
    // This line is polled for, not read once, because the service may still be winding down after
    // its stopped state can be seen.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(journal).find("dispatcher 0\n") != std::string::npos; }, kWaitMs));

    // A stopped service is removed at once, so the calls that follow no longer find its name.
    ASSERT_EQ(RemoveService("KyvSample"), kErrorSuccess);
    EXPECT_EQ(QueryService("KyvSample", &query), kErrorServiceDoesNotExist);
    EXPECT_EQ(StartService("KyvSample"), kErrorServiceDoesNotExist);
    EXPECT_EQ(ControlService("KyvSample", kControlStop), kErrorServiceDoesNotExist);
    EXPECT_EQ(RemoveService("KyvSample"), kErrorServiceDoesNotExist);
    EXPECT_EQ(ChangeServiceConfig("KyvSample", ServiceConfigChange()), kErrorServiceDoesNotExist);
}

TEST_F(ServicesTest, AKilledServiceIsStoppedWith1067AndARemovedOneGoesWhenItEnds) {
    ASSERT_EQ(InstallService(Sample("KyvKilled")), kErrorSuccess);
    ASSERT_EQ(InstallService(Sample("KyvDoomed")), kErrorSuccess);
    StartRunning("KyvKilled");
    StartRunning("KyvDoomed");

    pid_t killed = static_cast<pid_t>(Query("KyvKilled").processId);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([killed] { return ProcessGone(killed); }, kWaitMs));
    // A killed process reports nothing itself, and there is no wait for a state here: the first
    // query after its end must already give stopped, error 1067 and no process id.
    ServiceQuery query = Query("KyvKilled");
    EXPECT_EQ(query.status.currentState, kServiceStopped);
    EXPECT_EQ(query.status.win32ExitCode, kErrorProcessAborted);
    EXPECT_EQ(query.processId, 0u);
    EXPECT_EQ(ControlService("KyvKilled", kControlStop), kErrorServiceNotActive);
    StartRunning("KyvKilled"); // and it starts again

    // Removing a running service marks it; it goes when its process ends.
    ASSERT_EQ(RemoveService("KyvDoomed"), kErrorSuccess);
    EXPECT_TRUE(Query("KyvDoomed").deletePending);
    EXPECT_EQ(RemoveService("KyvDoomed"), kErrorServiceMarkedForDelete);
    EXPECT_EQ(InstallService(Sample("KyvDoomed")), kErrorServiceMarkedForDelete);
    EXPECT_EQ(ChangeServiceConfig("KyvDoomed", ServiceConfigChange()), kErrorServiceMarkedForDelete);
    // A service marked for delete keeps running and can still be queried for its process id until
    // it ends.
    pid_t doomed = static_cast<pid_t>(Query("KyvDoomed").processId);
    ASSERT_EQ(::kill(doomed, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([doomed] { return ProcessGone(doomed); }, kWaitMs));
    // No second remove is needed: once the process has ended, the next query no longer finds the
    // service, and the name is free to be installed again.
    EXPECT_EQ(QueryService("KyvDoomed", &query), kErrorServiceDoesNotExist);
    EXPECT_EQ(InstallService(Sample("KyvDoomed")), kErrorSuccess);
}

TEST_F(ServicesTest, AReusedPidDoesNotPassForTheService) {
    ASSERT_EQ(InstallService(Sample("KyvGhost")), kErrorSuccess);
    // The table names a live process (this test) with another start time: the pid was reused.
    sqlite3* db = MachineDb::Connection();
    ASSERT_NE(db, nullptr);
    // The row claims a running service that accepts stop, and its pid is alive, so checking only
    // that the process exists would pass. The fold column holds the name in upper case.
    std::string sql = "UPDATE services SET state = 4, controls = 1, pid = " + std::to_string(::getpid()) +
                      ", pid_start = 12345, token = 'old' WHERE fold = 'KYVGHOST'";
    ASSERT_TRUE(MachineDb::Exec(db, sql));
    ServiceQuery query = Query("KyvGhost");
    EXPECT_EQ(query.status.currentState, kServiceStopped);
    EXPECT_EQ(query.status.win32ExitCode, kErrorProcessAborted);
    EXPECT_EQ(ControlService("KyvGhost", kControlStop), kErrorServiceNotActive);
}

TEST_F(ServicesTest, TheDispatcherFailsOutsideTheLayer) {
    std::string output;
    // Run directly and not through StartService, the helper gets no dispatcher connection, prints
    // error 1063 and exits with 1.
    EXPECT_EQ(kyvtest::RunProgram(helper_, {}, kWaitMs, &output), 1);
    EXPECT_NE(output.find("StartServiceCtrlDispatcher failed, error code = 1063"), std::string::npos) << output;

    // The variables alone are not enough: the token must be the one of the current start.
    ASSERT_EQ(InstallService(Sample("KyvSample")), kErrorSuccess);
    StartRunning("KyvSample");
    EXPECT_EQ(kyvtest::RunProgram(helper_, {}, kWaitMs, &output,
                                  {{"KYVERN_SERVICE_NAME", "KyvSample"}, {"KYVERN_SERVICE_TOKEN", "forged"}}),
              1);
    EXPECT_NE(output.find("error code = 1063"), std::string::npos) << output;
    // The forged run leaves the state of the genuine service untouched.
    EXPECT_EQ(Query("KyvSample").status.currentState, kServiceRunning);

    uint32_t error = 0;
    // The test process never entered a dispatcher, so registration returns handle 0 and gives the
    // reason through the error argument.
    EXPECT_EQ(RegisterServiceCtrlHandler(
                  "KyvSample", [](uint32_t) {}, &error),
              0u);
    EXPECT_EQ(error, kErrorFailedServiceControllerConnect);
    EXPECT_EQ(SetServiceStatus(1, ServiceStatus()), kErrorInvalidHandle);
    // An empty service table is reported as a bad parameter, not as the failed connection that
    // this process would otherwise get.
    EXPECT_EQ(StartServiceCtrlDispatcher({}), kErrorInvalidParameter);
}

// The order matters: the user setting near the end stays in force until the test returns, so the
// installs and starts that must succeed come before it.
TEST_F(ServicesTest, RefusesWhatItCannotDo) {
    ServiceQuery query;
    EXPECT_EQ(QueryService("NoSuchService", &query), kErrorServiceDoesNotExist);
    EXPECT_EQ(StartService("NoSuchService"), kErrorServiceDoesNotExist);
    EXPECT_EQ(ControlService("NoSuchService", kControlStop), kErrorServiceDoesNotExist);
    EXPECT_EQ(RemoveService("NoSuchService"), kErrorServiceDoesNotExist);

    // Each row breaks one rule: the name must not be empty, hold a slash, backslash or tab, or run
    // to 257 characters, and the program needs an absolute path.
    struct Bad {
        std::string name, program;
        uint32_t error;
    } bad[] = {
        {"", helper_, kErrorInvalidName},
        {"a/b", helper_, kErrorInvalidName},
        {"a\\b", helper_, kErrorInvalidName},
        {"tab\there", helper_, kErrorInvalidName},
        {std::string(257, 's'), helper_, kErrorInvalidName},
        {"Relative", "svc_sample", kErrorInvalidParameter},
    };
    for (const Bad& b : bad) {
        ServiceConfig config = Sample("x");
        config.name = b.name;
        config.program = b.program;
        EXPECT_EQ(InstallService(config), b.error) << b.name;
    }
    ASSERT_EQ(InstallService(Sample("KyvTwice")), kErrorSuccess);
    // Names that differ only in case are the same service, so the second install is refused.
    EXPECT_EQ(InstallService(Sample("kyvTWICE")), kErrorServiceExists);

    // Disabled, then enabled by a configuration change.
    ServiceConfig disabled = Sample("KyvOff");
    disabled.startType = StartType::Disabled;
    ASSERT_EQ(InstallService(disabled), kErrorSuccess);
    EXPECT_EQ(StartService("KyvOff"), kErrorServiceDisabled);
    // Fields left unset in a change keep their stored value: the display name below is still the
    // one from the install.
    ServiceConfigChange change;
    change.startType = StartType::Demand;
    change.description = "now on demand";
    ASSERT_EQ(ChangeServiceConfig("KyvOff", change), kErrorSuccess);
    ServiceConfig stored;
    ASSERT_EQ(QueryServiceConfig("KyvOff", &stored), kErrorSuccess);
    EXPECT_EQ(stored.startType, StartType::Demand);
    EXPECT_EQ(stored.description, "now on demand");
    EXPECT_EQ(stored.displayName, "KyvOff display");
    change.startType = static_cast<StartType>(9);
    EXPECT_EQ(ChangeServiceConfig("KyvOff", change), kErrorInvalidParameter);

    // A program that is not there, and one that ends before reaching its dispatcher.
    ServiceConfig missing = Sample("KyvMissing");
    missing.program = root_.Path() + "/no-such-program";
    // Install accepts a program that does not exist; the error comes at the start, which also
    // records it as the service's exit code.
    ASSERT_EQ(InstallService(missing), kErrorSuccess);
    EXPECT_EQ(StartService("KyvMissing"), kErrorFileNotFound);
    query = Query("KyvMissing");
    EXPECT_EQ(query.status.currentState, kServiceStopped);
    EXPECT_EQ(query.status.win32ExitCode, kErrorFileNotFound);
    ASSERT_EQ(InstallService(Sample("KyvQuitter", {"--exit-at-once", "3"})), kErrorSuccess);
    // The start reports error 1067 and not the program's own exit code 3, because the process
    // ended before it connected.
    EXPECT_EQ(StartService("KyvQuitter"), kErrorProcessAborted);
    EXPECT_EQ(Query("KyvQuitter").status.win32ExitCode, kErrorProcessAborted);
    // A program that never reaches its dispatcher is ended when the start's wait is over.
    ServiceConfig silent = Sample("KyvSilent", {"30"});
    silent.program = "/bin/sleep";
    ASSERT_EQ(InstallService(silent), kErrorSuccess);
    // The third argument limits the start's wait to 200 ms, far below the 30 seconds that sleep
    // would run, so the timeout comes first.
    EXPECT_EQ(StartService("KyvSilent", {}, 200), kErrorServiceRequestTimeout);
    EXPECT_EQ(Query("KyvSilent").status.win32ExitCode, kErrorServiceRequestTimeout);
    pid_t sleeper = 0;
    {
        // The pid is read straight from the service table, and the braces end the statement before
        // the wait below begins.
        DbStatement pidOf(MachineDb::Connection(), "SELECT pid FROM services WHERE name = 'KyvSilent'");
        ASSERT_TRUE(pidOf.Step());
        sleeper = static_cast<pid_t>(pidOf.Int(0));
    }
    EXPECT_TRUE(WaitUntil([sleeper] { return ProcessGone(sleeper); }, kWaitMs));

    // An ordinary user queries but does not control.
    StartRunning("KyvTwice");
    ScopedEnv asUser("KYVERN_AS_USER", "1");
    EXPECT_EQ(InstallService(Sample("KyvUser")), kErrorAccessDenied);
    EXPECT_EQ(StartService("KyvOff"), kErrorAccessDenied);
    EXPECT_EQ(ControlService("KyvTwice", kControlStop), kErrorAccessDenied);
    // Interrogate only asks for the status, so it is allowed on the same service whose stop was
    // just refused.
    EXPECT_EQ(ControlService("KyvTwice", kControlInterrogate), kErrorSuccess);
    EXPECT_EQ(RemoveService("KyvTwice"), kErrorAccessDenied);
    EXPECT_EQ(ChangeServiceConfig("KyvTwice", ServiceConfigChange()), kErrorAccessDenied);
    EXPECT_EQ(Query("KyvTwice").status.currentState, kServiceRunning);
}

TEST_F(ServicesTest, AutoStartServicesStartAndShutdownStopsThem) {
    // Only this service is told to accept shutdown. Its exit code 42 shows that the code reported
    // on stopping is carried through to the query.
    ServiceConfig first = Sample("KyvAutoA", {"--accept-shutdown", "--exit-code", "42"});
    first.startType = StartType::Auto;
    ServiceConfig second = Sample("KyvAutoB");
    second.startType = StartType::Auto;
    ASSERT_EQ(InstallService(first), kErrorSuccess);
    ASSERT_EQ(InstallService(second), kErrorSuccess);
    ASSERT_EQ(InstallService(Sample("KyvManual")), kErrorSuccess);

    std::vector<std::pair<std::string, uint32_t>> results;
    ASSERT_EQ(StartAutoServices(&results), kErrorSuccess);
    // Each result pairs a service name with its start error, 0 for success. KyvManual is absent
    // because its start type is Demand.
    EXPECT_EQ(results, (std::vector<std::pair<std::string, uint32_t>>{{"KyvAutoA", 0}, {"KyvAutoB", 0}}));
    ASSERT_EQ(WaitForServiceState("KyvAutoA", kServiceRunning, kWaitMs), kErrorSuccess);
    ASSERT_EQ(WaitForServiceState("KyvAutoB", kServiceRunning, kWaitMs), kErrorSuccess);
    EXPECT_EQ(Query("KyvManual").status.currentState, kServiceStopped);
    // The result list is emptied on each call; otherwise the two entries from the first call would
    // still be in it.
    ASSERT_EQ(StartAutoServices(&results), kErrorSuccess); // nothing left to start
    EXPECT_TRUE(results.empty());

    ServiceStatus status;
    ASSERT_EQ(ControlService("KyvAutoA", kControlShutdown, &status), kErrorSuccess);
    EXPECT_EQ(status.currentState, kServiceStopPending);
    ServiceQuery query;
    ASSERT_EQ(WaitForServiceState("KyvAutoA", kServiceStopped, kWaitMs, &query), kErrorSuccess);
    EXPECT_EQ(query.status.win32ExitCode, 42u);
    // KyvAutoB was installed without the shutdown option, so it refuses the control and runs on
    // until teardown ends it.
    EXPECT_EQ(ControlService("KyvAutoB", kControlShutdown), kErrorInvalidServiceControl);
}

TEST_F(ServicesTest, ControlsReachAServiceUnderARootTooLongForASocketPath) {
    // The two folder names and their slashes alone take 122 characters, more than the 108 bytes
    // Linux allows for a socket path.
    const std::string deep = root_.Path() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    ASSERT_TRUE(MakeFolders(deep));
    ::setenv("KYVERN_ROOT", deep.c_str(), 1);
    ASSERT_EQ(InstallService(Sample("KyvDeep")), kErrorSuccess);
    StartRunning("KyvDeep");
    ServiceStatus status;
    EXPECT_EQ(ControlService("KyvDeep", kControlStop, &status), kErrorSuccess);
    // The service has to be stopped before the root is switched back, as teardown reads the table
    // under root_ and would not find KyvDeep there.
    EXPECT_EQ(WaitForServiceState("KyvDeep", kServiceStopped, kWaitMs), kErrorSuccess);
    ::setenv("KYVERN_ROOT", root_.Path().c_str(), 1);
}

TEST_F(ServicesTest, KyvscDrivesTheSameFlow) {
    const std::string kyvsc = kyvtest::BinDir() + "/kyvsc";
    const std::string journal = File("cli.journal");
    std::string out;
    // Arguments after the bare -- are stored for the service program; those before it are options
    // of kyvsc itself.
    ASSERT_EQ(kyvtest::RunProgram(kyvsc,
                                  {"install", "KyvCli", helper_, "--display", "Kyv CLI", "--description",
                                   "driven from the shell", "--start", "demand", "--", "--journal", journal},
                                  kWaitMs, &out),
              0)
        << out;
    // A process exit status holds one byte, so an error above 255 is reported as 255. Cut to its
    // low byte, 1073 would have come out as 49. Small codes such as 87 and 5 pass through
    // unchanged.
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"install", "KyvCli", helper_}, kWaitMs), 255); // 1073
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"query", "kyvcli"}, kWaitMs, &out), 0);
    EXPECT_NE(out.find("STATE              : 1  STOPPED"), std::string::npos) << out;
    EXPECT_NE(out.find("DISPLAY_NAME       : Kyv CLI"), std::string::npos) << out;

    ASSERT_EQ(kyvtest::RunProgram(kyvsc, {"start", "KyvCli", "one"}, kWaitMs, &out), 0) << out;
    // The command and the calls in this process share one service table, so a service started by
    // kyvsc can be waited for here.
    ASSERT_EQ(WaitForServiceState("KyvCli", kServiceRunning, kWaitMs), kErrorSuccess);
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"start", "KyvCli"}, kWaitMs), 255); // 1056
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"list"}, kWaitMs, &out), 0);
    EXPECT_NE(out.find("KyvCli                   RUNNING"), std::string::npos) << out;
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"stop", "KyvCli", "--wait", "10000"}, kWaitMs, &out), 0) << out;
    EXPECT_NE(out.find("STOPPED (exit code 0)"), std::string::npos) << out;
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"stop", "KyvCli"}, kWaitMs), 255); // 1062
    EXPECT_NE(ReadFile(journal).find("main KyvCli one\n"), std::string::npos);

    // The service is stopped and still Demand at this point; only the change to auto makes
    // start-auto pick it up.
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"config", "KyvCli", "--start", "auto"}, kWaitMs), 0);
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"start-auto"}, kWaitMs, &out), 0) << out;
    EXPECT_NE(out.find("Service \"KyvCli\" started."), std::string::npos) << out;
    ASSERT_EQ(WaitForServiceState("KyvCli", kServiceRunning, kWaitMs), kErrorSuccess);
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"remove", "KyvCli"}, kWaitMs, &out), 0);
    EXPECT_NE(out.find("marked for delete"), std::string::npos) << out;
    // Ending the process also completes the pending delete, and the stop still succeeds although
    // the service disappears while it waits. The query that follows finds nothing.
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"stop", "KyvCli", "--wait", "10000"}, kWaitMs, &out), 0) << out;
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"query", "KyvCli"}, kWaitMs), 255); // 1060

    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"install", "X", helper_, "--start", "sometimes"}, kWaitMs), 87);
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"frobnicate"}, kWaitMs), 87);
    // The user setting goes only into the child's environment, so the test process itself keeps
    // its rights.
    EXPECT_EQ(kyvtest::RunProgram(kyvsc, {"install", "KyvUser", helper_}, kWaitMs, nullptr, {{"KYVERN_AS_USER", "1"}}),
              5);
}
