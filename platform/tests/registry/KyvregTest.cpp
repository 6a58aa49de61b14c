/*
 * Runs the kyvreg program as a child process and judges it by its exit code and output, with
 * direct registry reads and a database check as a second view of what was stored. Test and child
 * work on the same temporary machine root. The exit codes seen here are 0 for success, 1 for an
 * operation that failed and 2 for arguments that were refused.
 */
#include "platform/MachineRoot.h"
#include "platform/Registry.h"

#include "SmallVolume.h"
#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

using namespace platform::registry;

TEST(KyvregTest, SetsReadsListsAndDeletesFromTheShell) {
    kyvtest::TempMachineRoot root;
    const std::string tool = kyvtest::BinDir() + "/kyvreg";
    const std::string key = "HKLM\\Software\\Kyvern Duvo Printer";
    std::string out;
    ASSERT_EQ(kyvtest::RunProgram(tool, {"set", key, "KASQLS", "dword", "1"}, 10000), 0);
    uint32_t value = 0;
    // Read in lower case through the library, so the tool's write is checked by something other
    // than the tool.
    EXPECT_EQ(GetDword(Root::LocalMachine, "software\\kyvern duvo printer", "kasqls", &value), 0u);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(kyvtest::RunProgram(tool, {"set", key, "Name", "sz", "Carte \xC3\xA9t\xC3\xA9"}, 10000), 0);
    ASSERT_EQ(kyvtest::RunProgram(tool, {"set", key, "Blob", "binary", "00", "ff", "10"}, 10000), 0);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"get", key, "Name"}, 10000, &out), 0);
    EXPECT_EQ(out, "sz Carte \xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(kyvtest::RunProgram(tool, {"get", key, "Blob"}, 10000, &out), 0);
    EXPECT_EQ(out, "binary 00 ff 10\n");
    EXPECT_EQ(kyvtest::RunProgram(tool, {"list", "HKLM\\Software"}, 10000, &out), 0);
    EXPECT_NE(out.find("Kyvern Duvo Printer\\"), std::string::npos);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"delete", key, "KASQLS"}, 10000), 0);
    // The value is gone but the arguments are well formed, hence 1 and not 2.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"get", key, "KASQLS"}, 10000), 1);

    // Bad input: a clear refusal, nothing written.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", "HKXX\\a", "v", "dword", "1"}, 10000), 2);
    // One more than 4294967295, the largest number 32 bits hold; it must be refused and not wrap
    // to 0.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", key, "v", "dword", "4294967296"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", key, "v", "binary", "zz"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"get", key, "v"}, 10000), 1);
}

// With the machine root on a full file system a write says that the disk is full, not that the database is
// corrupt; with room again the database is whole, the value written before is there, the refused one is not,
// and writing works.
TEST(KyvregTest, AFullDiskIsReportedAsFullAndLosesNothing) {
    kyvtest::TempMachineRoot root;
    voltest::SmallVolume volume(root.Path(), 2 * 1024 * 1024);
    if (!volume.Ok()) {
        GTEST_SKIP() << "no file system of the test's own: " << volume.Why();
    }
    const std::string tool = kyvtest::BinDir() + "/kyvreg";
    const std::string key = "HKLM\\Software\\Kyvern Duvo Printer";
    auto run = [&](const std::vector<std::string>& args, std::string* output) {
        // With sh -c the first argument after the script is $0, here the tool, and the rest are
        // "$@", so names with spaces stay whole. 2>&1 brings error messages into the captured
        // output, and exec makes the tool's exit code the shell's.
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", tool};
        shell.insert(shell.end(), args.begin(), args.end());
        return kyvtest::RunProgram("/bin/sh", shell, 10000, output);
    };
    std::string out;
    // Written while there is room, so the database exists before the disk fills.
    ASSERT_EQ(run({"set", key, "Before", "dword", "1"}, &out), 0) << out;

    ASSERT_TRUE(volume.Fill());
    EXPECT_EQ(run({"set", key, "After", "sz", std::string(4096, 'a')}, &out), 1);
    EXPECT_EQ(out, "kyvreg: cannot set \"After\": There is not enough space on the disk. (112)\n");

    volume.Free();
    EXPECT_EQ(voltest::IntegrityOf(platform::MachineDbPath()), "ok");
    EXPECT_EQ(run({"get", key, "Before"}, &out), 0);
    EXPECT_EQ(out, "dword 1\n");
    EXPECT_EQ(run({"get", key, "After"}, &out), 1) << out;
    EXPECT_EQ(run({"set", key, "After", "sz", "a"}, &out), 0) << out;
}
