// A test stopped part way leaves nothing of its machine root running, and the reaper every test runs under
// ends as its test did. The probe (helpers/stopped_test_probe)
// is such a test: an emulated printer, the centre service in the console and a service started through the
// service control, which runs detached in a session of its own. It runs under the test reaper as CTest runs
// every test, started by a shell as CTest starts it; then either the test is killed outright (as a person or a
// runner's time-out ends it) or its runner is (a killed ctest). What it started is looked for everywhere: any
// process whose environment or command line names the test's machine root.
#include "ChildProcess.h"
#include "ProcFields.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<pid_t> AllProcesses() {
    std::vector<pid_t> pids;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid > 0 && *end == '\0') {
                pids.push_back(static_cast<pid_t>(pid));
            }
        }
        ::closedir(proc);
    }
    return pids;
}

// The parent of a process, 0 when it is gone.
pid_t ParentOf(pid_t pid) {
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    return static_cast<pid_t>(parent);
}

// Every running process (this one aside) whose environment holds the setting ("NAME=value") or whose command
// line holds the text, as "pid: command line".
std::vector<std::string> ProcessesNaming(const std::string& setting, const std::string& text) {
    std::vector<std::string> found;
    for (pid_t pid : AllProcesses()) {
        if (pid == ::getpid()) {
            continue;
        }
        const std::string folder = "/proc/" + std::to_string(pid);
        bool names = false;
        for (const std::string& entry : kyvtest::ProcFields(folder + "/environ")) {
            names = names || entry == setting;
        }
        std::string command;
        for (const std::string& argument : kyvtest::ProcFields(folder + "/cmdline")) {
            command += (command.empty() ? "" : " ") + argument;
        }
        if (names || command.find(text) != std::string::npos) {
            found.push_back(std::to_string(pid) + ": " + command);
        }
    }
    return found;
}

// What is running of a machine root.
std::vector<std::string> ProcessesOf(const std::string& root) {
    return ProcessesNaming("KYVERN_ROOT=" + root, root);
}

std::string Listed(const std::vector<std::string>& processes) {
    std::string text;
    for (const std::string& process : processes) {
        text += "\n  " + process;
    }
    return text;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

class StoppedTest : public ::testing::Test {
protected:
    ~StoppedTest() override { kyvtest::RemoveTree(folder_); }

    const std::string folder_ = kyvtest::MakeTempFolder("kyvstopped.");
    const std::string reaper_ = kyvtest::TestsDir() + "/test_reaper";
    const std::string probe_ = kyvtest::TestsDir() + "/stopped_test_probe";
};

TEST_F(StoppedTest, AKilledTestLeavesNothingOfItsMachineRootRunning) {
    enum class Killed { kTest, kRunner };
    for (Killed killed : {Killed::kTest, Killed::kRunner}) {
        const bool runner = killed == Killed::kRunner;
        SCOPED_TRACE(runner ? "the test's runner killed" : "the test killed");
        const std::string ready = folder_ + (runner ? "/runner-killed" : "/test-killed");
        // The shell waits for the reaper, as CTest waits for the test's command.
        kyvtest::ChildProcess shell("/bin/sh", {"-c", "\"$@\"; exit $?", "sh", reaper_, probe_, ready});
        ASSERT_TRUE(kyvtest::WaitUntil([&] { return Exists(ready) || !shell.Running(); }, 120000));
        ASSERT_TRUE(Exists(ready)) << "the probe ended before it was ready";
        std::istringstream lines(ReadWhole(ready));
        std::string root;
        pid_t test = 0;
        pid_t service = 0;
        lines >> root >> test >> service;
        ASSERT_FALSE(root.empty());
        const pid_t reaper = ParentOf(test);
        ASSERT_EQ(ParentOf(reaper), shell.Pid());
        // Its printer, its centre and the detached service, which the reaper took as its child (the test's own
        // environment named the root only after it started).
        const std::vector<std::string> before = ProcessesOf(root);
        EXPECT_GE(before.size(), 3u) << Listed(before);
        EXPECT_EQ(ParentOf(service), reaper);

        ASSERT_EQ(::kill(runner ? shell.Pid() : test, SIGKILL), 0);
        if (runner) {
            EXPECT_TRUE(kyvtest::WaitUntil([&] { return ::kill(reaper, 0) != 0; }, 60000));
        } else {
            // The reaper ends once nothing is left, as its test did.
            int code = 0;
            ASSERT_TRUE(shell.Wait(60000, &code));
            EXPECT_EQ(code, 128 + SIGKILL);
        }
        std::vector<std::string> left;
        EXPECT_TRUE(kyvtest::WaitUntil(
            [&] {
                left = ProcessesOf(root);
                return left.empty();
            },
            30000))
            << "left running:" << Listed(left);
        kyvtest::RemoveTree(root); // a killed test cannot remove its machine root
    }
}

TEST_F(StoppedTest, TheReaperEndsAsItsTestDidOnceWhatTheTestLeftHasEnded) {
    const struct {
        const char* script;
        int code;
    } kCases[] = {
        {"exit 3", 3},
        {"kill -SEGV $$", 128 + SIGSEGV},
        // A daemon in a session of its own, left by a test that passed.
        {"setsid sh -c 'sleep 600' </dev/null >/dev/null 2>&1 & exit 0", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.script);
        // What the test starts carries a setting of its own.
        const std::string mark = std::to_string(::getpid()) + "-" + c.script;
        kyvtest::ChildProcess reaper(reaper_, {"/bin/sh", "-c", c.script}, {{"KYV_STOPPED_TEST_MARK", mark}});
        int code = -1;
        ASSERT_TRUE(reaper.Wait(60000, &code));
        EXPECT_EQ(code, c.code);
        // Nothing is left once the reaper has ended.
        const std::vector<std::string> left = ProcessesNaming("KYV_STOPPED_TEST_MARK=" + mark, mark);
        EXPECT_TRUE(left.empty()) << "left running:" << Listed(left);
    }
}

} // namespace
