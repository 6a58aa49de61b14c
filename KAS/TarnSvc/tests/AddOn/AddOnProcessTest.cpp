// "ADDON.Launch" of a running TarnSvc: an add-on of its add-on folder runs and its exit code comes back over
// the pipe and over TCP; names that leave the folder or hold shell characters, and a switched-off service, give
// their error objects.
#include "AddOnFixture.h"

#include "Tarn/RunningTarnSvc.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace tarntest;

namespace {

// Runs one add-on over both transports, then checks that names pointing elsewhere get the launch
// error.
TEST(AddOnProcessTest, LaunchesAddOnsOfItsFolderOnly) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service(TarnSettings{{"ServiceAddOnManager.enabled", "true"},
                                        // A final backslash, escaped as the properties file needs it.
                                        {"ServiceAddOnManager.addondir", "addons\\\\"},
                                        {"ServiceAddOnManager.isrelativeaddondir", "true"}});
    ASSERT_TRUE(addontest::WriteAddOn(service.Folder() + "/addons"));
    // A working program in the parent folder, so that "../beside" is refused for its path and not
    // because the file is missing.
    ASSERT_TRUE(addontest::WriteAddOn(service.Folder(), "beside"));
    ASSERT_TRUE(service.Connect());

    // The add-on ends with its first argument, so data "3 two words" gives the result "3", and
    // args.txt shows the data split into three arguments.
    RpcAnswer answer = service.Call("ADDON.Launch", {{"command", addontest::kAddOn}, {"data", "3 two words"}});
    EXPECT_TRUE(answer.hasResult) << answer.message;
    EXPECT_EQ(answer.result, "3");
    EXPECT_EQ(addontest::ReadFile(service.Folder() + "/addons/args.txt"), "3\ntwo\nwords\n");

    TcpRpcClient tcp;
    ASSERT_TRUE(tcp.Connect(service.Port(), 5000));
    // The ".exe" ending is accepted for the program "exitwith".
    RpcAnswer overTcp = ParseAnswer(tcp.Call(RpcRequest("ADDON.Launch", {{"command", "exitwith.exe"}, {"data", "7"}})));
    EXPECT_EQ(overTcp.result, "7");

    // Paths, shell syntax and a name that does not exist share one code and message, so the answer
    // does not tell the caller which check failed.
    for (const char* command : {"..\\beside", "../beside", "/bin/true", "C:\\Windows\\System32\\cmd.exe", "exitwith;id",
                                "exitwith && id", "$(id)", "nosuch"}) {
        RpcAnswer refused = service.Call("ADDON.Launch", {{"command", command}, {"data", "1"}});
        EXPECT_FALSE(refused.hasResult) << command;
        EXPECT_EQ(refused.code, 1800) << command;
        EXPECT_EQ(refused.message, "(E) Launch error") << command;
    }
    // A missing field has its own code, unlike the empty data text, which the next test sends.
    RpcAnswer noData = service.Call("ADDON.Launch", {{"command", addontest::kAddOn}});
    EXPECT_EQ(noData.code, -32602);
    EXPECT_EQ(noData.message, "(E) Invalid params: \"data\" is missing");
    EXPECT_EQ(service.Stop(), 0);
}

// Stops the service while a call is still waiting for its add-on.
TEST(AddOnProcessTest, StoppingTheServiceDoesNotWaitForARunningAddOn) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service(TarnSettings{{"ServiceAddOnManager.enabled", "true"},
                                        {"ServiceAddOnManager.addondir", "addons"},
                                        {"ServiceAddOnManager.isrelativeaddondir", "true"}});
    const std::string folder = service.Folder() + "/addons";
    ASSERT_EQ(::mkdir(folder.c_str(), 0770), 0);
    {
        std::ofstream sleeper(folder + "/sleeper");
        // The shell writes its own process ID and then becomes sleep through exec, so the ID in
        // pid.txt is that of the sleeping program.
        sleeper << "#!/bin/sh\necho $$ > pid.txt\nexec sleep 60\n";
    }
    ASSERT_EQ(::chmod((folder + "/sleeper").c_str(), 0755), 0);
    ASSERT_TRUE(service.Connect());

    RpcAnswer answer;
    // The call blocks as long as the add-on runs, so it needs a thread of its own.
    std::thread caller([&] { answer = service.Call("ADDON.Launch", {{"command", "sleeper"}, {"data", ""}}); });
    int pid = 0;
    // A missing or still empty pid.txt leaves pid at 0, and the wait goes on for up to 10 seconds.
    const bool started = WaitUntil(
        [&] {
            std::istringstream(addontest::ReadFile(folder + "/pid.txt")) >> pid;
            return pid > 0;
        },
        10000);
    // Stop, join and kill come before the first assertion on the outcome: ASSERT_TRUE leaves the
    // test at once, and destroying a thread that was not joined would end the whole test program.
    const int exitCode = service.Stop();
    caller.join();
    if (pid > 0) {
        ::kill(pid, SIGKILL); // the add-on outlives the service
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(exitCode, 0);
    // Had the service waited for the add-on to end, its exit code could have come back as a
    // result.
    EXPECT_FALSE(answer.hasResult);
}

// The switch must be exactly "true": with "True" the service counts as off, and a launch that
// would otherwise succeed reports that it was not found.
TEST(AddOnProcessTest, SwitchedOffServiceIsNotFound) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service(TarnSettings{{"ServiceAddOnManager.enabled", "True"},
                                        {"ServiceAddOnManager.addondir", "addons"},
                                        {"ServiceAddOnManager.isrelativeaddondir", "true"}});
    ASSERT_TRUE(addontest::WriteAddOn(service.Folder() + "/addons"));
    ASSERT_TRUE(service.Connect());
    RpcAnswer answer = service.Call("ADDON.Launch", {{"command", addontest::kAddOn}, {"data", "3"}});
    EXPECT_EQ(answer.code, -32000);
    EXPECT_EQ(answer.message, "(E) Service not found");
    EXPECT_EQ(service.Stop(), 0);
}

} // namespace
