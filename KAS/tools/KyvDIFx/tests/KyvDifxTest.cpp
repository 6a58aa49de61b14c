/*
 * Runs the driver package tool in-process through RunKyvDifx and compares its exit code and
 * printed text with exact expectations. The fixture gives each test a temporary machine root with
 * its own work directory, INF and driver file, and the tests then ask platform::drivers directly
 * what the store and the devices hold. State carries on from one Run to the next within a test, so
 * the order of the calls is part of what is checked. The last test replaces the install and
 * uninstall operations with canned answers, to set results and restart requests freely.
 */
#include "KyvDifx.h"
#include "ToolRunner.h"

#include "platform/Devices.h"
#include "platform/DriverStore.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tooltest::ReadFileBytes;
using tooltest::WriteFileBytes;

// Only DriverVer varies, so two INFs made here compete for the same device and differ in rank by
// date and version alone. The hardware id must stay the one AddDevice registers without its REV
// part, or the install tests find no match. The file listed under SourceDisksFiles is the one
// SetUp writes beside the INF.
std::string Inf(const std::string& driverVer) {
    return "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\nDriverVer=" + driverVer +
           "\r\n[Manufacturer]\r\n%Mfg%=Kyvern,NTamd64\r\n[Kyvern.NTamd64]\r\n"
           "\"Kyvern Oravin\"=Oravin,USB\\VID_0F1A&PID_0002\r\n[SourceDisksFiles]\r\nkyvgpd.dll=1\r\n"
           "[Strings]\r\nMfg=\"Kyvern\"\r\n";
}

// The tool is given relative names such as "kyv.inf", so each test runs with the work directory as
// its current directory. That directory belongs to the whole process and has to be put back
// afterwards.
class KyvDifxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the chdir below, since TearDown needs it to return.
        ASSERT_NE(::getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(::mkdir(work_.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(work_.c_str()), 0);
        ASSERT_TRUE(WriteFileBytes(work_ + "/kyv.inf", Inf("07/25/2014,6.1.7600.16385")));
        ASSERT_TRUE(WriteFileBytes(work_ + "/kyvgpd.dll", "driver"));
    }
    // Runs before the members are destroyed, so the process has left the work directory by the
    // time root_ goes. The variable is cleared here because it would otherwise stay set for later
    // tests in the same process, even when an assertion ended the test early.
    void TearDown() override {
        ::unsetenv("KYVERN_AS_USER");
        (void)!::chdir(previous_);
    }

    // Each call replaces out_, so the output must be checked before the next Run.
    int Run(const std::vector<std::string>& args) {
        std::ostringstream out;
        const int code = kyvdifx::RunKyvDifx(args, out);
        out_ = out.str();
        return code;
    }

    // The lines printed before any operation starts. The flags come already formatted in both
    // bases, for example "0x4 (4)", and the file is the full path even when the command line had a
    // relative one.
    std::string Head(const std::string& option, const std::string& file, const std::string& flags) {
        return "KyvDIFx\nINFO: Option \"/" + option + "\"\nINFO: Input file \"" + file + "\"\nINFO: Flags " + flags +
               "\n\n";
    }

    // A failed ASSERT here returns from this helper only; the calling test goes on with the
    // failure recorded.
    void AddDevice(const std::string& instance, bool present) {
        platform::devices::DeviceRecord device;
        device.instanceId = instance;
        device.hardwareId = "USB\\VID_0F1A&PID_0002&REV_0100";
        device.present = present;
        ASSERT_EQ(platform::devices::SetDevice(device), 0u);
    }

    // Declaration order matters: work_ is built from root_ and inf_ from work_, and members are
    // initialised from top to bottom.
    kyvtest::TempMachineRoot root_;
    std::string work_ = root_.Path() + "/work";
    std::string inf_ = work_ + "/kyv.inf";
    char previous_[PATH_MAX];
    std::string out_;
};

TEST_F(KyvDifxTest, CommandLineErrorsDoNothing) {
    EXPECT_EQ(Run({"/p"}), 2);
    EXPECT_EQ(out_, "KyvDIFx\n"
                    "\nUSAGE: KyvDIFx.exe /p /i /u /g /f <inf-filename> [Flag(s)]\n"
                    "\nOptions:\n"
                    "/p : preinstall driver package.\n"
                    "/i : install driver package.\n"
                    "/u : uninstall driver package.\n"
                    "/g : get driver package path.\n"
                    "/f : get driver package path in file KyvDIFx.dat.\n"
                    "\nFlags:\n"
                    "DRIVER_PACKAGE_REPAIR:                 0x00000001 ( 1)\n"
                    "DRIVER_PACKAGE_SILENT:                 0x00000002 ( 2)\n"
                    "DRIVER_PACKAGE_FORCE:                  0x00000004 ( 4)\n"
                    "DRIVER_PACKAGE_ONLY_IF_DEVICE_PRESENT: 0x00000008 ( 8)\n"
                    "DRIVER_PACKAGE_LEGACY:                 0x00000010 (16)\n"
                    "DRIVER_PACKAGE_DELETE_FILES:           0x00000020 (32)\n");
    // Flags are read as decimal only, although the usage text lists them in hexadecimal too.
    EXPECT_EQ(Run({"/p", "kyv.inf", "0x4"}), 2);
    EXPECT_EQ(out_, "KyvDIFx\nAn invalid flag was specified.\n");
    // An unknown option is noticed only after the header has been printed, unlike the two errors
    // above.
    EXPECT_EQ(Run({"/x", "kyv.inf"}), 2);
    EXPECT_EQ(out_, Head("x", inf_, "0x0 (0)") + "ERROR: invalid command line option /x.\n");
    std::string path;
    EXPECT_EQ(platform::drivers::GetDriverPackagePath(inf_, &path), platform::drivers::kErrorPackageNotInStore);

    // The built program is started as well, to cover main passing on its arguments, output and
    // exit code. The nine characters are the name and two line ends, where the usage begins.
    const tooltest::ToolResult program = tooltest::RunTool("KyvDIFx", {});
    EXPECT_EQ(program.exitCode, 2);
    EXPECT_EQ(program.out.substr(0, 9), "KyvDIFx\n\n");
}

TEST_F(KyvDifxTest, PreinstallPathAndUninstall) {
    // A dash and a capital letter are accepted too; the header shows the option in its normal
    // form, "/p".
    EXPECT_EQ(Run({"-P", "kyv.inf", "4"}), 0);
    // The 16 characters after "kyv_" are cut from the output itself, as the test does not predict
    // them. The search includes the quote and the underscore, so it passes over 'kyv.inf' in the
    // earlier log lines; 5 is the length of the text searched for.
    EXPECT_EQ(out_, Head("p", inf_, "0x4 (4)") +
                        "KyvDIFx: preinstalling driver package.\n"
                        "LOG Event KyvDIFx: 1, Copied 'kyv.inf' to the driver store\n"
                        "LOG Event KyvDIFx: 1, Copied 'kyvgpd.dll' to the driver store\n"
                        "LOG Event KyvDIFx: 0, Driver package '" +
                        std::string() + "kyv_" + out_.substr(out_.find("'kyv_") + 5, 16) +
                        "' added to the driver store\n"
                        "INFO: preinstalled package.\n");
    // The full path names the same package as the relative one did, and a repeated preinstall
    // still counts as success.
    EXPECT_EQ(Run({"/p", inf_}), 0);
    EXPECT_NE(out_.find("INFO: package was already in store.\n"), std::string::npos);

    std::string stored;
    ASSERT_EQ(platform::drivers::GetDriverPackagePath(inf_, &stored), 0u);
    EXPECT_EQ(ReadFileBytes(stored), ReadFileBytes(inf_));
    EXPECT_EQ(Run({"/g", "kyv.inf"}), 0);
    EXPECT_EQ(out_,
              Head("g", inf_, "0x0 (0)") + "KyvDIFx: getting driver package path.\nINFO: INF path is " + stored + "\n");
    EXPECT_EQ(Run({"/f", "kyv.inf"}), 0);
    EXPECT_EQ(out_, Head("f", inf_, "0x0 (0)") + "KyvDIFx: getting driver package path.\nINFO: INF path is " + stored +
                        "\nINFO: Write the INF path in KyvDIFx.dat\n");
    // The file holds the bare path, without a line end, and lands in the current directory.
    EXPECT_EQ(ReadFileBytes(work_ + "/KyvDIFx.dat"), stored);

    EXPECT_EQ(Run({"/u", "kyv.inf", "32"}), 0);
    // Only the end is compared, because log lines come before it.
    EXPECT_EQ(out_.substr(out_.size() - std::string("SUCCESS: uninstalled driver package " + inf_ + ".\n").size()),
              "SUCCESS: uninstalled driver package " + inf_ + ".\n");
    // The package is gone by now, so uninstalling it again and asking for its path both end with
    // 29.
    EXPECT_EQ(Run({"/u", "kyv.inf"}), 29);
    EXPECT_NE(out_.find("ERROR: failed with error code 0xE0000302\n"), std::string::npos);
    EXPECT_EQ(Run({"/g", "kyv.inf"}), 29);
}

TEST_F(KyvDifxTest, InstallOnMatchingDevices) {
    const std::string noDevice = "INFO: There aren't any live devnodes with the DeviceId contained in the INF.\n";
    // A device that is known but not present does not count as a live one.
    AddDevice("USB\\VID_0F1A&PID_0002\\GONE", false);
    EXPECT_EQ(Run({"/i", "kyv.inf", "8"}), 0); // only if a device is present: nothing is preinstalled
    EXPECT_NE(out_.find(noDevice), std::string::npos);
    std::string path;
    EXPECT_EQ(platform::drivers::GetDriverPackagePath(inf_, &path), platform::drivers::kErrorPackageNotInStore);
    // Without flag 8 the package goes into the store even though no device can take it yet, and
    // the exit code is still 0.
    EXPECT_EQ(Run({"/i", "kyv.inf"}), 0);
    EXPECT_NE(out_.find(noDevice), std::string::npos);
    EXPECT_EQ(platform::drivers::GetDriverPackagePath(inf_, &path), 0u);

    AddDevice("USB\\VID_0F1A&PID_0002\\K0A1", true);
    EXPECT_EQ(Run({"/i", "kyv.inf"}), 0);
    EXPECT_EQ(out_.substr(out_.size() - ("SUCCESS: installed package " + inf_ + ".\n").size()),
              "SUCCESS: installed package " + inf_ + ".\n");
    std::string store, version;
    // Looked up in lower case on purpose: instance ids match regardless of case.
    ASSERT_EQ(platform::drivers::GetDeviceDriver("usb\\vid_0f1a&pid_0002\\k0a1", &store, &version), 0u);
    EXPECT_EQ(version, "07/25/2014,6.1.7600.16385");
    EXPECT_NE(platform::drivers::GetDeviceDriver("USB\\VID_0F1A&PID_0002\\GONE", &store, &version), 0u);

    // An older package: the device keeps its better driver unless forced.
    ASSERT_TRUE(WriteFileBytes(work_ + "/old.inf", Inf("01/10/2012,6.1.0.1")));
    // Declining the older driver is no error: 2012 loses to 2014 and the exit code stays 0.
    EXPECT_EQ(Run({"/i", "old.inf"}), 0);
    EXPECT_NE(out_.find("INFO: All devices found already have a better driver than what is contained in the "
                        "specified inf file. To force an install, use the Force flag.\n"),
              std::string::npos);
    EXPECT_EQ(Run({"/i", "old.inf", "4"}), 0);
    EXPECT_NE(out_.find("SUCCESS: installed package"), std::string::npos);
    ASSERT_EQ(platform::drivers::GetDeviceDriver("USB\\VID_0F1A&PID_0002\\K0A1", &store, &version), 0u);
    EXPECT_EQ(version, "01/10/2012,6.1.0.1");

    // Uninstalling the package takes it off the device.
    EXPECT_EQ(Run({"/u", "old.inf"}), 0);
    // The device does not fall back to kyv.inf, although that package was never uninstalled.
    EXPECT_NE(platform::drivers::GetDeviceDriver("USB\\VID_0F1A&PID_0002\\K0A1", &store, &version), 0u);
}

TEST_F(KyvDifxTest, FailuresMapPerOperation) {
    EXPECT_EQ(Run({"/p", "missing.inf"}), 11);
    EXPECT_EQ(out_, Head("p", work_ + "/missing.inf", "0x0 (0)") +
                        "KyvDIFx: preinstalling driver package.\n"
                        "LOG Event KyvDIFx: 3, Error = 2, INF file '" +
                        work_ + "/missing.inf' not found\nERROR: failed with error code 0x2\n");
    EXPECT_EQ(Run({"/p", "kyv.inf", "64"}), 17); // an unknown flag bit: 87
    // A name of 304 characters gets its own code, 12, not the 11 of a missing file.
    EXPECT_EQ(Run({"/i", std::string(300, 'a') + ".inf"}), 12);
    ::setenv("KYVERN_AS_USER", "1", 1);
    EXPECT_EQ(Run({"/p", "kyv.inf"}), 7);
    EXPECT_NE(out_.find("ERROR: failed with error code 0x5\n"), std::string::npos);

    // The same result can map differently per option: 82 gives 9 for 'p' but 2 for 'i'. Code 2 is
    // also what a result without a mapping gets, as 0xDEAD shows.
    struct Row {
        char option;
        uint32_t result;
        int code;
    };
    for (const Row& r :
         std::vector<Row>{{'p', 0x800B0101, 3}, {'i', 0x800B0101, 3},  {'u', 0x800B0101, 2},  {'g', 0x80092003, 6},
                          {'f', 5, 7},          {'p', 82, 9},          {'i', 82, 2},          {'p', 1, 15},
                          {'u', 1, 2},          {'p', 259, 19},        {'p', 0xE000020B, 20}, {'u', 32, 22},
                          {'g', 32, 2},         {'i', 1603, 25},       {'p', 1603, 2},        {'i', 0xE0000301, 26},
                          {'g', 1630, 27},      {'u', 0xE0000300, 28}, {'f', 0xE0000302, 29}, {'p', 0xE0000302, 2},
                          {'g', 122, 30},       {'i', 122, 2},         {'p', 0xDEAD, 2}}) {
        EXPECT_EQ(kyvdifx::DifxExitCode(r.option, r.result), r.code) << r.option << " " << std::hex << r.result;
    }
}

} // namespace

namespace {

// A restart request counts only after a success; a failure keeps its own code.
TEST(KyvDifxResultTest, RestartAfterSuccessOnly) {
    // The tail is everything printed after the operation's log line. The restart message ends
    // without a line end, so the tails with and without it differ there.
    struct Case {
        std::string option;
        uint32_t result;
        bool reboot;
        int code;
        std::string tail;
    };
    // Needs no real file, since both operations that would read it are replaced below.
    const std::string path = "/pkg/kyv.inf";
    // For "/i", 259 and 0xE000020B count as success: the first gives 1 with a restart request, the
    // second 0 without one. 0xE0000301 keeps 26 despite the request.
    const std::vector<Case> cases = {
        {"/i", 0, true, 1,
         "SUCCESS: installed package " + path + ".\nINFO: Machine will have to be rebooted to complete install."},
        {"/i", 259, true, 1,
         "INFO: All devices found already have a better driver than what is contained in the specified inf file. "
         "To force an install, use the Force flag.\nINFO: Machine will have to be rebooted to complete install."},
        {"/i", 0xE0000301, true, 26, "ERROR: failed with error code 0xE0000301\n"},
        {"/i", 0xE000020B, false, 0, "INFO: There aren't any live devnodes with the DeviceId contained in the INF.\n"},
        {"/u", 0, true, 1,
         "SUCCESS: uninstalled driver package " + path +
             ".\nINFO: Machine will have to be rebooted to complete uninstall."},
        {"/u", 1603, true, 25, "ERROR: failed with error code 0x643\n"},
        {"/u", 0, false, 0, "SUCCESS: uninstalled driver package " + path + ".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option + " " + std::to_string(c.result));
        kyvdifx::DriverPackageOperations operations;
        // Stands in for both operations, whose signatures are the same. It refers to the current
        // case, which is fine because operations lives no longer than one pass of the loop. The
        // log call proves that messages reach the output, with kLogInfo shown as 1.
        auto answer = [&c](const std::string&, uint32_t, bool* reboot, const platform::drivers::DriverLog& log) {
            log(platform::drivers::kLogInfo, 0, "working");
            *reboot = c.reboot;
            return c.result;
        };
        operations.install = answer;
        operations.uninstall = answer;
        std::ostringstream out;
        EXPECT_EQ(kyvdifx::RunKyvDifx({c.option, path}, out, operations), c.code);
        const std::string verb = c.option == "/i" ? "installing" : "uninstalling";
        EXPECT_EQ(out.str(), "KyvDIFx\nINFO: Option \"" + c.option + "\"\nINFO: Input file \"" + path +
                                 "\"\nINFO: Flags 0x0 (0)\n\nKyvDIFx: " + verb +
                                 " driver package.\nLOG Event KyvDIFx: 1, working\n" + c.tail);
    }
}

} // namespace
