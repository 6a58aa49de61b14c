// One machine root, several users: a root made by a root process is shared with the members of the group
// "kyvern" (registry, named events, pipes for local users, printer exchange locks) and refused to others.
// The other users are processes of this test under uid 65534 with and without the group; the test needs root
// to start them and is skipped otherwise.
#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/PipeServer.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;
const char* const kPipeName = "\\\\.\\pipe\\KyvUsersProbe";
const char* const kEventName = "Global\\KyvUsersProbe";
const char* const kKeyPath = "Software\\Kyvern Users";

// Runs the probe with the given ids and groups; its standard output, or "exit N" when it did not end well.
std::string RunProbeAs(uid_t user, gid_t group, const std::vector<gid_t>& groups,
                       const std::vector<std::string>& args) {
    const std::string program = kyvtest::TestsDir() + "/platform_user_probe";
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& arg : argv) {
        raw.push_back(&arg[0]);
    }
    raw.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return "no pipe";
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(group) != 0 || setuid(user) != 0) {
            _exit(126);
        }
        execv(raw[0], raw.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return text;
}

// A machine root that does not exist yet, in a folder that every user may pass through.
class FreshRoot {
public:
    FreshRoot() : parent_(kyvtest::MakeTempFolder("kyv-users-")) {
        chmod(parent_.c_str(), 0711);
        path_ = parent_ + "/machine";
        setenv(platform::kRootVariable, path_.c_str(), 1);
    }
    ~FreshRoot() {
        unsetenv(platform::kRootVariable);
        kyvtest::RemoveTree(parent_);
    }
    const std::string& Path() const { return path_; }

private:
    std::string parent_;
    std::string path_;
};

} // namespace

TEST(MachineUsersTest, MembersOfTheGroupShareTheRootOthersAreRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "starting processes under other users needs root";
    }
    gid_t machineGroup = 0;
    if (!platform::MachineGroupId(&machineGroup)) {
        GTEST_SKIP() << "the group \"kyvern\" does not exist (scripts/install-deps creates it)";
    }
    FreshRoot root;
    using platform::registry::Root;
    ASSERT_EQ(platform::registry::SetString(Root::LocalMachine, kKeyPath, "Probe", "shared"), 0u);
    uint32_t error = 0;
    std::unique_ptr<platform::Event> event = platform::Event::Create(kEventName, true, false, &error);
    ASSERT_TRUE(event) << error;
    platform::PipeServerOptions options;
    options.access = platform::PipeAccess::LocalUsers;
    std::unique_ptr<platform::PipeServer> server = platform::PipeServer::Create(kPipeName, options, &error);
    ASSERT_TRUE(server) << error;
    // The root process takes the printer's lock first, so the member later opens a lock file root made.
    ASSERT_EQ(RunProbeAs(0, 0, {0}, {"lock", "users-probe"}), "lock 0\n");
    platform::OutputDebugLine("[users test] the root process writes the first debug line");
    // What the root process made is the group's: folders 2770, files 0660.
    struct Expected {
        std::string path;
        mode_t mode;
    };
    const std::vector<Expected> shared = {
        {root.Path(), 02770},
        {root.Path() + "/run", 02770},
        {root.Path() + "/run/pipe", 02770},
        {root.Path() + "/log", 02770},
        {root.Path() + "/run/events", 0660},
        {root.Path() + "/machine.db", 0660},
        {root.Path() + "/machine.db-wal", 0660},
        {root.Path() + "/machine.db-shm", 0660},
        {root.Path() + "/.root.lock", 0660},
        {root.Path() + "/run/.bootid", 0660},
        {root.Path() + "/log/debug.log", 0660},
        {root.Path() + "/run/lock", 02770},
        {root.Path() + "/run/lock/portmem-users-probe.lock", 0660},
    };
    for (const Expected& item : shared) {
        struct stat st {};
        ASSERT_EQ(stat(item.path.c_str(), &st), 0) << item.path;
        EXPECT_EQ(st.st_gid, machineGroup) << item.path;
        EXPECT_EQ(st.st_mode & 07777, item.mode) << item.path;
    }

    // A member of the group.
    std::thread serving([&] {
        if (server->Connect(10000)) {
            char buffer[16] = {};
            size_t got = 0;
            server->Read(buffer, sizeof buffer - 1, &got, 10000);
            EXPECT_EQ(std::string(buffer, got), "hello");
            EXPECT_EQ(server->PeerUid(), kOtherUid);
        } else {
            ADD_FAILURE() << "no client came: " << platform::GetLastError();
        }
    });
    const std::vector<gid_t> member = {kOtherGid, machineGroup};
    EXPECT_EQ(RunProbeAs(kOtherUid, kOtherGid, member, {"reg", kKeyPath, "Probe"}), "reg 0 shared\n");
    EXPECT_EQ(RunProbeAs(kOtherUid, kOtherGid, member, {"event", kEventName}), "event 0\n");
    EXPECT_EQ(platform::WaitForOne(event.get(), 0), platform::kWaitObject0);
    EXPECT_EQ(RunProbeAs(kOtherUid, kOtherGid, member, {"pipe", kPipeName, "hello"}), "pipe 0\n");
    serving.join();
    EXPECT_EQ(RunProbeAs(kOtherUid, kOtherGid, member, {"lock", "users-probe"}), "lock 0\n");

    // A user outside the group: every one of the same calls refused with 5.
    const std::vector<gid_t> outsider = {kOtherGid};
    EXPECT_EQ(RunProbeAs(kOtherUid, kOtherGid, outsider, {"reg", kKeyPath, "Probe"}), "reg 5\n");
    EXPECT_EQ(RunProbeAs(kOtherUid, kOtherGid, outsider, {"event", kEventName}), "event 5\n");
    EXPECT_EQ(RunProbeAs(kOtherUid, kOtherGid, outsider, {"pipe", kPipeName, "hello"}), "pipe 5\n");
    EXPECT_EQ(RunProbeAs(kOtherUid, kOtherGid, outsider, {"lock", "users-probe"}), "lock 5\n");
}
