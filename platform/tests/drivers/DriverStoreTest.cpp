/*
 * Runs the driver store against small INF files written into a work folder under a temporary
 * machine root. A package is checked in full before it is stored, so after each refusal a lookup
 * must find nothing. The second half switches KYVERN_AS_USER on and off to show that installing
 * and removing need more rights than looking up.
 */
#include "platform/DriverStore.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class DriverStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::mkdir(work_.c_str(), 0700), 0); }
    // Runs after a failed ASSERT too, so the variable does not reach later tests.
    void TearDown() override { ::unsetenv("KYVERN_AS_USER"); }
    // Must stay before work_, whose initialiser uses its path: members are initialised in the
    // order of declaration.
    kyvtest::TempMachineRoot root_;
    std::string work_ = root_.Path() + "/work";
};

TEST_F(DriverStoreTest, PackagesAreJudgedBeforeTheStoreChanges) {
    const std::string version = "[Version]\nSignature=\"$Windows NT$\"\n";
    struct Case {
        const char* what;
        std::string inf;
        uint32_t result;
    };
    // Each INF is wrong in one way. The source names may not leave the package folder or enter a
    // subfolder, and a plain name must exist beside the INF.
    const std::vector<Case> cases = {
        {"no signature", "[Version]\nClass=Printer\n", drivers::kErrorWrongInfStyle},
        {"unterminated quote", "[Version]\nSignature=\"$Windows NT$\n", drivers::kErrorGeneralSyntax},
        {"source file outside the folder", version + "[SourceDisksFiles]\n..\\..\\machine.db=1\n",
         drivers::kErrorGeneralSyntax},
        {"source file in a subfolder", version + "[SourceDisksFiles]\nsub/x.dll=1\n", drivers::kErrorGeneralSyntax},
        {"missing source file", version + "[SourceDisksFiles]\nabsent.dll=1\n", kErrorFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(work_ + "/p.inf", c.inf);
        std::vector<std::string> events;
        const uint32_t result = drivers::PreinstallDriverPackage(
            work_ + "/p.inf", 0, [&](uint32_t, uint32_t, const std::string& text) { events.push_back(text); });
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(events.empty()); // the reason is logged
        std::string path;
        // The refused package must not have been stored.
        EXPECT_NE(drivers::GetDriverPackagePath(work_ + "/p.inf", &path), kErrorSuccess);
    }
    EXPECT_EQ(drivers::PreinstallDriverPackage(work_ + "/p.inf", 0x40), kErrorInvalidParameter);
    EXPECT_EQ(drivers::PreinstallDriverPackage(work_, 0), kErrorFileNotFound); // a folder

    Write(work_ + "/p.inf", version);
    ::setenv("KYVERN_AS_USER", "1", 1);
    EXPECT_EQ(drivers::PreinstallDriverPackage(work_ + "/p.inf", 0), kErrorAccessDenied);
    ::unsetenv("KYVERN_AS_USER");
    ASSERT_EQ(drivers::PreinstallDriverPackage(work_ + "/p.inf", 0), kErrorSuccess);
    ::setenv("KYVERN_AS_USER", "1", 1);
    std::string path;
    EXPECT_EQ(drivers::GetDriverPackagePath(work_ + "/p.inf", &path), kErrorSuccess); // reading is for everyone
    bool reboot = true;
    EXPECT_EQ(drivers::UninstallDriverPackage(work_ + "/p.inf", 0, &reboot), kErrorAccessDenied);
    // GetDriverPackagePath gave the stored copy's path above; asking with that path has to work as
    // well.
    EXPECT_EQ(drivers::GetDriverPackagePath(path, &path), kErrorSuccess); // the stored INF names its own package
}

} // namespace
