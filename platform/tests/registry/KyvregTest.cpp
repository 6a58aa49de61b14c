#include "platform/Registry.h"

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
    EXPECT_EQ(kyvtest::RunProgram(tool, {"get", key, "KASQLS"}, 10000), 1);

    // Bad input: a clear refusal, nothing written.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", "HKXX\\a", "v", "dword", "1"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", key, "v", "dword", "4294967296"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", key, "v", "binary", "zz"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"get", key, "v"}, 10000), 1);
}
