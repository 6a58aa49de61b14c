/*
 * Runs the nine commands inside the test process and compares both the exit code and the state
 * they leave in the spooler, device, registry and file records. A fixture test starts from its own
 * temporary machine root, adds the records a command should find, runs it, and reads the records
 * back through the platform functions. The cabinet code is tested a second time below the command,
 * with a cabinet built byte by byte and handlers that work in memory. Only the MSZIP comparison
 * and the last test start the built program as a process of its own.
 */
#include "KyvHlp1.h"
#include "ToolRunner.h"

#include "platform/Cabinet.h"
#include "platform/Devices.h"
#include "platform/DriverStore.h"
#include "platform/SystemFunctions.h"
#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Spooler.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using tooltest::WriteFileBytes;
namespace spooler = platform::spooler;

// The table covers the text comparison alone; the calls after it cover which ids a pattern is
// compared with, chosen by its first character.
TEST(KyvHlp1PatternTest, MatchesAsTheTableSays) {
    struct Case {
        const char* pattern;
        const char* id;
        bool matches;
    };
    const Case cases[] = {
        {"USBPRINT\\KYVERN", "usbprint\\kyvern", true}, // no star: whole id, case ignored
        {"USBPRINT\\KYVERN", "USBPRINT\\KYVERN2", false},
        {"USBPRINT\\*\\*", "USBPRINT\\Kyvern\\7&1A&0&USB001", true},
        {"USBPRINT\\*\\*", "USBPRINT\\Kyvern", false}, // second "\" missing
        {"USBPRINT\\*\\*", "USB\\VID_0F1A", false},
        {"*", "", true}, // a star stands also for nothing
        {"A*B*C", "ABC", true},
        {"A*B*C", "AXXBYYC", true},
        {"A*B*C", "ACB", false}, // pieces in order
        {"AB*BA", "ABA", false}, // head and tail do not share characters
        {"*X*", "aXb", true},
        {"*X*", "ab", false},
        {"'A*B", "a*b", true}, // "'" makes the star literal
        {"'A*B", "AXB", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kyvhlp1::MatchesIdPattern(c.pattern, c.id), c.matches) << c.pattern << " / " << c.id;
    }
    // "@" compares the instance id; without it any hardware or compatible id.
    EXPECT_TRUE(kyvhlp1::MatchesDevicePattern("@USB\\*\\S1", "USB\\VID_1\\S1", {"HW"}));
    // The instance id would fit this pattern, so the false result shows that without "@" only the
    // id list is looked at.
    EXPECT_FALSE(kyvhlp1::MatchesDevicePattern("USB\\*\\S1", "USB\\VID_1\\S1", {"HW"}));
    // The second id in the list fits although the first does not, and letter case is ignored here
    // as well.
    EXPECT_TRUE(kyvhlp1::MatchesDevicePattern("COMPAT*", "X", {"HW", "compat\\1"}));
    EXPECT_TRUE(kyvhlp1::MatchesDevicePattern("@'A*", "a*", {}));
    // With the star taken as a wildcard "A*" would fit "ab"; the "'" after the "@" makes it an
    // ordinary character, so only "a*" fits.
    EXPECT_FALSE(kyvhlp1::MatchesDevicePattern("@'A*", "ab", {}));
}

// The helpers hold ASSERT checks, so they must return void, and a failed check leaves only the
// helper: the test that called it is marked as failed but runs on with the record missing.
class KyvHlp1Test : public ::testing::Test {
protected:
    void AddDriver(const std::string& name) {
        spooler::DriverRecord driver;
        driver.name = name;
        ASSERT_EQ(spooler::AddDriverRecord(driver), 0u);
    }
    // Makes the USB port and the queue on it, but not the driver; callers add that first with
    // AddDriver.
    void AddPrinter(const std::string& name, const std::string& driver, const std::string& port) {
        spooler::PortRecord record;
        record.name = port;
        record.monitor = spooler::kMonitorUsb;
        record.address = "/dev/usb/lp9";
        ASSERT_EQ(spooler::AddPortRecord(record, true), 0u);
        spooler::PrinterRecord printer;
        printer.name = name;
        printer.driver = driver;
        printer.port = port;
        ASSERT_EQ(spooler::AddPrinterRecord(printer), 0u);
    }
    // The default hardware id is a USB printer's even when the instance id begins with "USB\".
    // Tests that depend on the hardware id must therefore look at this default or pass their own.
    void AddDevice(const std::string& instance, bool present, const std::string& container = "",
                   const std::string& hardware = "USBPRINT\\KyvernOravin",
                   const std::vector<std::string>& compatible = {}) {
        platform::devices::DeviceRecord device;
        device.instanceId = instance;
        device.hardwareId = hardware;
        device.compatibleIds = compatible;
        device.containerId = container;
        device.present = present;
        ASSERT_EQ(platform::devices::SetDevice(device), 0u);
    }

    // The framework builds a new fixture object for each test, and with it a new root. Tests such
    // as LooksForAUsbPrinter count on that, since they begin by expecting no devices and no
    // printers.
    kyvtest::TempMachineRoot root_;
};

TEST_F(KyvHlp1Test, WrongArgumentCountsAndUnknownCommandsDoNothing) {
    AddDriver("Kyvern Oravin");
    // "03" and "3x" show that the command is compared as text and not read as a number. For
    // command 9 an N of 1 asks for 10 arguments, counting the "9" itself; the last two lines have
    // 9 and 11.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"0"},
        {"10"},
        {"4", "extra"},
        {"5", "@USB\\*"},
        {"6", "S"},
        {"1", "Kyvern Monitor"},
        {"2", "Kyvern Monitor", "a.dll", "b"},
        {"03", "Kyvern Oravin"},
        {"3x", "Kyvern Oravin"},
        {"3"},
        {"3", "Kyvern Oravin", "extra"},
        {"7", "S"},
        {"9", "a", "b", "c", "d", "e", "f", "g", "1"},
        {"9", "a", "b", "c", "d", "e", "f", "g", "1", "h", "i"},
    };
    for (const std::vector<std::string>& line : lines) {
        EXPECT_EQ(kyvhlp1::RunKyvHlp1(line), kyvhlp1::kExitBadCommandLine) << (line.empty() ? "" : line[0]);
    }
    // Several of the refused lines name this driver behind something close to command 3, so its
    // record shows that none of them ran.
    spooler::DriverRecord record;
    EXPECT_EQ(spooler::GetDriverRecord("Kyvern Oravin", &record), 0u);
}

// Writes the DLL name only when the monitor is found; otherwise the caller's string stays as it
// was. The listing is checked with EXPECT because ASSERT cannot be used in a function that returns
// a value.
bool IsMonitor(const std::string& name, std::string* dll = nullptr) {
    std::vector<spooler::MonitorRecord> monitors;
    EXPECT_EQ(spooler::EnumMonitorRecords(&monitors), 0u);
    for (const spooler::MonitorRecord& monitor : monitors) {
        if (monitor.name == name) {
            if (dll != nullptr) {
                *dll = monitor.dllName;
            }
            return true;
        }
    }
    return false;
}

// True for a folder too, and false whenever stat fails, for whatever reason.
bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The steps build on each other: each one starts from the monitors and files that the one before
// left, so their order cannot be changed freely.
TEST_F(KyvHlp1Test, AddsAndDeletesPortMonitors) {
    ASSERT_TRUE(platform::MakeFolders(platform::SystemFolder()));
    const std::string file = platform::SystemFolder() + "/kyvlm.dll";
    ASSERT_TRUE(WriteFileBytes(file, "monitor"));
    // The "USB" monitor is there in a new root without being added, which the last steps of this
    // test rely on.
    EXPECT_TRUE(IsMonitor("USB"));
    // Not installed: 1 and the file stays.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"1", "Kyvern Monitor", "kyvlm.dll"}), 1);
    // The monitor is deleted before the file, so a failure at the monitor must leave the file
    // alone.
    EXPECT_TRUE(FileExists(file));
    // "2" adds a monitor that is not there, and replaces one that is.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"2", "Kyvern Monitor", "old.dll"}), 0);
    // The test never writes "old.dll", so adding a monitor does not depend on its DLL being
    // present. The second run must replace the entry, which the DLL name read back below proves.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"2", "Kyvern Monitor", "kyvlm.dll"}), 0);
    std::string dll;
    EXPECT_TRUE(IsMonitor("Kyvern Monitor", &dll));
    EXPECT_EQ(dll, "kyvlm.dll");
    // A file name that leaves the system folder is refused before anything is deleted.
    for (const char* name : {"../kyvlm.dll", "sub/kyvlm.dll", "sub\\kyvlm.dll", ".."}) {
        EXPECT_EQ(kyvhlp1::RunKyvHlp1({"1", "Kyvern Monitor", name}), 1) << name;
    }
    // This name has no separator and no "..", so only the limit of 512 characters on the path can
    // refuse it.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"1", "Kyvern Monitor", std::string(600, 'm')}), 1);
    // The monitor was installed during all five refused runs. Had the name been checked after the
    // monitor was deleted, it would be gone by now.
    EXPECT_TRUE(IsMonitor("Kyvern Monitor"));
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"1", "Kyvern Monitor", "kyvlm.dll"}), 0);
    EXPECT_FALSE(IsMonitor("Kyvern Monitor"));
    EXPECT_FALSE(FileExists(file));
    // Installed, file missing: still 0.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"2", "Kyvern Monitor", "kyvlm.dll"}), 0);
    // The file went with the earlier deletion and nothing has written it again, so this run finds
    // a monitor without a file.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"1", "Kyvern Monitor", "kyvlm.dll"}), 0);
    // A monitor that a port uses stays.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"1", "USB", "usbmon.dll"}), 0);
    // Puts back the monitor that the line before could delete while no port used it. With the port
    // added next, the same command must fail, so the port is the only difference between the two
    // runs.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"2", "USB", "usbmon.dll"}), 0);
    spooler::PortRecord port;
    port.name = "USB001";
    port.monitor = spooler::kMonitorUsb;
    ASSERT_EQ(spooler::AddPortRecord(port), 0u);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"1", "USB", "usbmon.dll"}), 1);
    EXPECT_TRUE(IsMonitor("USB"));
}

// Command 3 gives 0 only when it really deleted something: the second run for the same name finds
// no record and ends with 1, and so does a run for a driver in use.
TEST_F(KyvHlp1Test, DeletesADriverOnce) {
    AddDriver("Kyvern Oravin");
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"3", "Kyvern Oravin"}), 0);
    spooler::DriverRecord record;
    EXPECT_NE(spooler::GetDriverRecord("Kyvern Oravin", &record), 0u);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"3", "Kyvern Oravin"}), 1);
    // A driver that a printer uses stays.
    AddDriver("Kyvern Used");
    AddPrinter("Oravin", "Kyvern Used", "USB001");
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"3", "Kyvern Used"}), 1);
}

TEST_F(KyvHlp1Test, LooksForAUsbPrinter) {
    // No device, no printer.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"7", "Oravin", "x", "Kyvern"}), 0);
    // A printer queue of the driver family on a USB port, and none of the devices holds the part.
    AddDriver("Kyvern Oravin");
    AddPrinter("Oravin", "Kyvern Oravin", "USB001");
    // Its id holds "KyvernOther" but not "Oravin", so the device look-up finds nothing and the
    // answer has to come from the printers.
    AddDevice("USBPRINT\\KyvernOther\\7&1A&0&USB001", false);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"7", "Oravin", "x", "Kyvern"}), 1);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"7", "Oravin", "x", "kyvern"}), 0); // the prefix is case-sensitive
    // "Other" occurs in the device's id but does not begin the driver name "Kyvern Oravin". The
    // last argument is compared with driver names only.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"7", "Oravin", "x", "Other"}), 0);
    // A matching device instance, plugged in or not, ends the look-up at once.
    AddDevice("USBPRINT\\KyvernOravin\\7&1A&0&USB002", false);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"7", "Oravin", "x", "Kyvern"}), 0);
    // No id holds "oravin" in small letters, so the look-up goes on to the printers and finds the
    // queue on USB001, which gives 1.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"7", "oravin", "x", "Kyvern"}), 1); // the part is case-sensitive
    // Only USB printer-class instances count.
    AddDevice("USB\\VID_0F1A&PID_0002\\Oravin5", true);
    // The new id holds "Oravin5" but begins with "USB\", outside "@USBPRINT\*\*". If it counted,
    // the result would be 0 instead of the 1 that comes from the queue.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"7", "Oravin5", "x", "Kyvern"}), 1);
}

// Provider and manufacturer are given as %...% names that the [Strings] section resolves, and the
// models stand in a section with a platform suffix. A reader has to follow both to get "Kyvern
// Systems", "Kyvern" and the hardware id. The model line lists two ids, of which the first ends up
// as the driver's hardware id.
std::string GenericInf() {
    return "[Version]\r\nSignature=\"$Windows NT$\"\r\nProvider=%Prov%\r\nClass=Printer\r\n"
           "DriverVer=07/25/2014,6.1.7600.16385\r\n"
           "[Manufacturer]\r\n%Mfg%=Microsoft,NTx86\r\n"
           "[Microsoft.NTx86]\r\n\"Kyvern Oravin\"=Oravin,USBPRINT\\KyvernORAVIN5C1A,Kyvern_Oravin\r\n"
           "[Strings]\r\nProv=\"Kyvern Systems\"\r\nMfg=\"Kyvern\"\r\n";
}

TEST_F(KyvHlp1Test, AddsAGenericFamilyDriverWithItsInfValues) {
    const std::string inf = root_.Path() + "/oravin.inf";
    ASSERT_TRUE(WriteFileBytes(inf, GenericInf()));
    // The "2" counts only "d.dll" and "e.ini"; the three names before it are fixed positions. That
    // makes 9 + 2 = 11 arguments, and here 1 means success.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1(
                  {"9", inf, "Kyvern Oravin", "KyvLM", "oravin.gpd", "a.dll", "b.dll", "c.ini", "2", "d.dll", "e.ini"}),
              1);
    spooler::DriverRecord record;
    ASSERT_EQ(spooler::GetDriverRecord("Kyvern Oravin", &record), 0u);
    EXPECT_EQ(record.version, 6u);
    EXPECT_EQ(record.driverPath, "UNIDRV.DLL");
    EXPECT_EQ(record.dataFile, "oravin.gpd");
    EXPECT_EQ(record.configFile, "UNIDRVUI.DLL");
    EXPECT_EQ(record.helpFile, "UNIDRV.HLP");
    // The two files common to the driver family come first, then the three fixed names, then the
    // counted ones, in the order of the command line.
    EXPECT_EQ(record.dependentFiles,
              (std::vector<std::string>{"UNIRES.DLL", "STDNAMES.GPD", "a.dll", "b.dll", "c.ini", "d.dll", "e.ini"}));
    EXPECT_EQ(record.monitorName, "KyvLM");
    EXPECT_EQ(record.defaultDatatype, "RAW");
    EXPECT_EQ(record.manufacturer, "Kyvern");
    EXPECT_EQ(record.provider, "Kyvern Systems");
    // Command 9 stores the id in small letters, while the package installation of command 8 keeps
    // the INF's spelling, as its own test shows.
    EXPECT_EQ(record.hardwareId, "usbprint\\kyvernoravin5c1a");
    // 2014-07-25 00:00 UTC as a file time, and 6.1.7600.16385 in four 16-bit parts.
    EXPECT_EQ(record.driverDate, (1406246400ULL + 11644473600ULL) * 10000000ULL);
    EXPECT_EQ(record.driverVersion, (6ULL << 48) | (1ULL << 32) | (7600ULL << 16) | 16385ULL);
}

// Each failing run has the right number of arguments, so it gets as far as the command itself and
// ends with 0 and not 255.
TEST_F(KyvHlp1Test, GenericFamilyDriverFailures) {
    const std::string inf = root_.Path() + "/oravin.inf";
    ASSERT_TRUE(WriteFileBytes(inf, GenericInf()));
    spooler::DriverRecord record;
    // N of 0 needs exactly 9 arguments and does nothing.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"9", inf, "Kyvern Oravin", "KyvLM", "o.gpd", "a", "b", "c", "0"}), 0);
    // An INF that cannot be read.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1(
                  {"9", root_.Path() + "/none.inf", "Kyvern Oravin", "KyvLM", "o.gpd", "a", "b", "c", "1", "d"}),
              0);
    // A dependent-file list over 2048 characters fails whole.
    EXPECT_EQ(
        kyvhlp1::RunKyvHlp1({"9", inf, "Kyvern Oravin", "KyvLM", "o.gpd", "a", "b", "c", "1", std::string(2040, 'x')}),
        0);
    // Checked once after the three failures: none of them may leave a record, not even a partial
    // one.
    EXPECT_NE(spooler::GetDriverRecord("Kyvern Oravin", &record), 0u);
    // The names add up to 10 + 12 + 1 + 1 + 1 + 2000 = 2025 characters, which leaves room for
    // terminators under 2048. With the 2040 letters used above, the names alone reach 2065.
    EXPECT_EQ(
        kyvhlp1::RunKyvHlp1({"9", inf, "Kyvern Oravin", "KyvLM", "o.gpd", "a", "b", "c", "1", std::string(2000, 'x')}),
        1);
    EXPECT_EQ(spooler::GetDriverRecord("Kyvern Oravin", &record), 0u);
}

// Command 8 returns 1 for success, the reverse of most others. The failures are run first and the
// record is checked once after them, so a driver installed by any of them would show.
TEST_F(KyvHlp1Test, InstallsADriverFromItsPackage) {
    const std::string inf = root_.Path() + "/oravin.inf";
    ASSERT_TRUE(WriteFileBytes(inf, GenericInf()));
    spooler::DriverRecord record;
    // Not in the driver store yet.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"8", inf, "Kyvern Oravin"}), 0);
    // Puts the package into the driver store, which is all that separates the failing run above
    // from the successful one further down.
    ASSERT_EQ(platform::drivers::PreinstallDriverPackage(inf, 0), 0u);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"8", inf, "Kyvern Other"}), 0); // no model of that name
    // Makes the entry point impossible to find, as on a system without it. The hiding lasts until
    // UnhideAll, which must therefore come before the run that is to succeed.
    platform::HideSystemFunction("winspool.drv", "InstallPrinterDriverFromPackageW");
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"8", inf, "Kyvern Oravin"}), 0);
    platform::UnhideAll();
    EXPECT_NE(spooler::GetDriverRecord("Kyvern Oravin", &record), 0u);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"8", inf, "Kyvern Oravin"}), 1);
    ASSERT_EQ(spooler::GetDriverRecord("Kyvern Oravin", &record), 0u);
    EXPECT_EQ(record.manufacturer, "Kyvern");
    EXPECT_EQ(record.provider, "Kyvern Systems");
    EXPECT_EQ(record.hardwareId, "USBPRINT\\KyvernORAVIN5C1A");
    // The first number is 2014-07-25 00:00 UTC in seconds since 1970 (16276 days of 86400), and
    // the second is the seconds from 1601 to 1970. File times count units of 100 nanoseconds,
    // hence the factor of ten million.
    EXPECT_EQ(record.driverDate, (1406246400ULL + 11644473600ULL) * 10000000ULL);
    EXPECT_EQ(record.driverVersion, (6ULL << 48) | (1ULL << 32) | (7600ULL << 16) | 16385ULL);
}

// Goes from no cache path, to a full cache folder, to one with a file missing. The variable in the
// registry value has to be set before the command reads it, because the path is expanded at run
// time.
TEST_F(KyvHlp1Test, InstallsTheCoreFilesFromTheCacheFolder) {
    const char* files[] = {"stdnames.gpd", "unidrv.dll", "unidrv.hlp", "unidrvui.dll", "unires.dll"};
    const std::string cache = root_.Path() + "/cache";
    ASSERT_TRUE(platform::MakeFolders(cache + "/i386"));
    // Each file holds its own name, so a copy that landed under the wrong name would be noticed.
    for (const char* file : files) {
        ASSERT_TRUE(WriteFileBytes(cache + "/i386/" + file, std::string("new ") + file));
    }
    // No cache path in the registry.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"4"}), 1);
    ::setenv("KYVHLP1_TEST_ROOT", root_.Path().c_str(), 1);
    ASSERT_EQ(platform::registry::SetExpandString(platform::registry::Root::LocalMachine,
                                                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup",
                                                  "DriverCachePath", "%KYVHLP1_TEST_ROOT%/cache"),
              0u);
    uint32_t needed = 0;
    // Called without a buffer only to learn the size in bytes; the second call fills a buffer of
    // that size with a UTF-16 path.
    platform::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    ASSERT_TRUE(platform::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), needed, &needed));
    const std::string drivers = platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(buffer.data()));
    // At 33 characters this is longer than the 14 of "new unidrv.dll". A copy that wrote over the
    // file without cutting it would leave a tail behind.
    ASSERT_TRUE(WriteFileBytes(drivers + "/unidrv.dll", "an older one, longer than the new"));
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"4"}), 0);
    for (const char* file : files) {
        EXPECT_EQ(tooltest::ReadFileBytes(drivers + "/" + file), std::string("new ") + file) << file;
    }
    // One file missing and no cabinet: 1. With "sp3.cab" but no cabinet library: 1, and nothing copied.
    ASSERT_EQ(::unlink((cache + "/i386/unires.dll").c_str()), 0);
    // Its source is still in the cache, so if the failing runs copied the files they do have, this
    // one would reappear. The check at the end shows that nothing is copied unless all five can be
    // had.
    ASSERT_EQ(::unlink((drivers + "/unidrv.hlp").c_str()), 0);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"4"}), 1);
    ASSERT_TRUE(WriteFileBytes(cache + "/i386/sp3.cab", "MSCF"));
    // This cabinet is nothing but its four-byte signature, so "unires.dll" cannot come out of it.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"4"}), 1);
    EXPECT_FALSE(FileExists(drivers + "/unidrv.hlp"));
    ::unsetenv("KYVHLP1_TEST_ROOT");
}

// Each container is one case. In the first, the device and its printer instance both go; in the
// second, a printer instance without the part keeps both. SN3 stays because it is plugged in, and
// SN4 because it has no container to look into.
TEST_F(KyvHlp1Test, RemovesDevicesNoLongerPresent) {
    const std::string c1 = "{00000000-0000-0000-0000-000000000001}";
    const std::string c2 = "{00000000-0000-0000-0000-000000000002}";
    const std::string c3 = "{00000000-0000-0000-0000-000000000003}";
    const std::string c4 = "{00000000-0000-0000-0000-000000000004}";
    AddDevice("USB\\VID_0F1A&PID_0002\\SN1", false, c1);
    AddDevice("USBPRINT\\KyvernOravin\\1&USB001", false, c1); // holds the part: goes with it
    AddDevice("USB\\VID_0F1A&PID_0002\\SN2", false, c2);
    AddDevice("USBPRINT\\OtherMaker\\2&USB001", false, c2); // another driver's: SN2 is kept
    AddDevice("USB\\VID_0F1A&PID_0002\\SN3", true, c3);     // plugged in
    AddDevice("USB\\VID_0F1A&PID_0002\\SN4", false);        // no container id
    // Read as a pattern, this id would also fit SX in the same container. It must be handled as
    // one plain id: it goes and SX stays.
    AddDevice("USB\\VID_0F1A&PID_0002\\S*", false, c4);     // a star in the id
    AddDevice("USB\\VID_0F1A&PID_0002\\SX", true, c4);
    // Any error of GetDevice counts as "not there".
    auto has = [](const std::string& instance) {
        platform::devices::DeviceRecord record;
        return platform::devices::GetDevice(instance, &record) == 0;
    };
    // A hardware-id pattern records nothing and removes nothing.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"5", "USB\\VID_0F1A*", "Kyvern"}), 0);
    // The devices here carry the default hardware id of AddDevice, which this pattern does not
    // fit. The next test repeats the check with a compatible id that does fit.
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SN1"));
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"5", "@USB\\VID_0F1A*", "Kyvern"}), 0);
    EXPECT_FALSE(has("USB\\VID_0F1A&PID_0002\\SN1"));
    EXPECT_FALSE(has("USBPRINT\\KyvernOravin\\1&USB001"));
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SN2"));
    EXPECT_TRUE(has("USBPRINT\\OtherMaker\\2&USB001"));
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SN3"));
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SN4"));
    EXPECT_FALSE(has("USB\\VID_0F1A&PID_0002\\S*"));
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SX"));
}

// The same absent device is put through three runs that must each leave it alone and still end
// with 0, before a fourth removes it. The exit code therefore says nothing about whether a device
// was removed, and has() has to be asked each time.
TEST_F(KyvHlp1Test, RemovalGoesThroughTheDeviceSets) {
    const std::string c5 = "{8c7ed206-3f8a-4827-b3ab-ae9e1faefc6c}";
    const std::string c6 = "{00000000-0000-0000-0000-000000000006}";
    AddDevice("USB\\VID_0F1A&PID_0002\\SN5", false, c5, "USB\\VID_0F1A&PID_0002", {"USB\\Class_07"});
    AddDevice("USBPRINT\\KyvernOravin\\5&USB001", false, c5); // the container's id is compared as a GUID
    AddDevice("USB\\VID_0F1A&PID_0002\\SN6", true, c6);
    auto has = [](const std::string& instance) {
        platform::devices::DeviceRecord record;
        return platform::devices::GetDevice(instance, &record) == 0;
    };
    // A compatible id matches a hardware-id pattern, which still records and removes nothing.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"5", "USB\\Class_07", "Kyvern"}), 0);
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SN5"));
    // Without the setup library's property reader no container id is read: nothing is removed.
    platform::HideSystemFunction("Setupapi.dll", "SetupDiGetDevicePropertyW");
    // The container id decides whether a device may go, so a device whose container cannot be read
    // is kept, just like one that has none.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"5", "@USB\\VID_0F1A*", "Kyvern"}), 0);
    platform::UnhideAll();
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SN5"));
    // A user cannot remove devices; the command still ends with 0.
    ::setenv("KYVERN_AS_USER", "1", 1);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"5", "@USB\\VID_0F1A*", "Kyvern"}), 0);
    ::unsetenv("KYVERN_AS_USER");
    // The variable is cleared just before this check; left set, it would also block the removal
    // expected below.
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SN5"));
    // One literal instance: a plugged-in one stays, an absent one goes with its printer instance.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"5", "@USB\\VID_0F1A&PID_0002\\SN6", "Kyvern"}), 0);
    EXPECT_TRUE(has("USB\\VID_0F1A&PID_0002\\SN6"));
    // A pattern without a star names one device, and letter case is ignored here too: the small
    // letters find SN5.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"5", "@usb\\vid_0f1a&pid_0002\\sn5", "Kyvern"}), 0);
    EXPECT_FALSE(has("USB\\VID_0F1A&PID_0002\\SN5"));
    EXPECT_FALSE(has("USBPRINT\\KyvernOravin\\5&USB001"));
    // A device the table does not have: the walk fails.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"5", "@USB\\VID_0F1A&PID_0002\\NONE", "Kyvern"}), 1);
}

TEST_F(KyvHlp1Test, UpdatesUsbPrinterDrivers) {
    AddDevice("USBPRINT\\KyvernOravin\\1&USB001", true);
    AddDevice("USBPRINT\\KyvernOravin\\2&USB002", false);
    AddDevice("USBPRINT\\OtherMaker\\3&USB003", true);
    std::vector<std::string> updated;
    uint32_t result = 0;
    bool restart = false;
    // Captures by reference, so the later changes to result and restart take effect without
    // building a new updater.
    const kyvhlp1::DeviceDriverUpdater updater = [&](const std::string& instance, const std::string&, bool* reboot) {
        updated.push_back(instance);
        *reboot = restart;
        return result;
    };
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin", "x.inf"}, updater), 0);
    // The second device has the part but is not plugged in, and the third lacks the part, so only
    // one of the three reaches the updater.
    EXPECT_EQ(updated, std::vector<std::string>{"USBPRINT\\KyvernOravin\\1&USB001"});
    platform::devices::DeviceRecord absent;
    ASSERT_EQ(platform::devices::GetDevice("USBPRINT\\KyvernOravin\\2&USB002", &absent), 0u);
    // The absent device gets the flag in place of an update, and that counts as success: the run
    // above ended with 0.
    EXPECT_EQ(absent.configFlags, 0x20u);
    // The results as exit codes.
    const std::vector<std::pair<uint32_t, int>> codes = {
        {0x800B0101, 3},  {0x800B0109, 4}, {0x800B0110, 5},  {0x80092003, 6},  {5, 7},     {10, 8},
        {1920, 10},       {2, 11},         {206, 12},        {0xE0000235, 13}, {123, 16},  {87, 17},
        {14, 21},         {32, 22},        {0xE0000244, 23}, {0x800B0100, 24}, {1603, 25}, {1630, 27},
        {0xE0000203, 28}, {0xE0000228, 2}, {1, 2},
    };
    // The last two pairs have no code of their own and must both give 2. Every run calls the
    // updater again, so the recorded list keeps growing and is compared only before this loop.
    for (const auto& code : codes) {
        result = code.first;
        EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin", "x.inf"}, updater), code.second) << std::hex << code.first;
    }
    result = 0;
    restart = true;
    // A needed restart turns the success code 0 into 1. It is tried only together with a result of
    // 0.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin", "x.inf"}, updater), 1);
}

// No updater is passed, so the real UpdateDeviceDriver runs. The long path below is one "/" and
// 259 letters, exactly 260 characters: the shortest that is refused, with result 87 and exit code
// 17.
TEST_F(KyvHlp1Test, UpdatesADeviceFromItsPackage) {
    const std::string inf = root_.Path() + "/oravin.inf";
    ASSERT_TRUE(WriteFileBytes(inf, "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
                                    "DriverVer=07/25/2014,6.1.7600.16385\r\n[Manufacturer]\r\nKyvern=Kyvern\r\n"
                                    "[Kyvern]\r\n\"Kyvern Oravin\"=Oravin,USBPRINT\\KyvernOravin\r\n"));
    AddDevice("USBPRINT\\KyvernOravin\\1&USB001", true);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin", inf}), 0);
    std::string storeName;
    std::string driverVer;
    ASSERT_EQ(platform::drivers::GetDeviceDriver("USBPRINT\\KyvernOravin\\1&USB001", &storeName, &driverVer), 0u);
    EXPECT_NE(storeName, "");
    // An INF path of 260 characters or more.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin", "/" + std::string(259, 'i')}), 17);
    // An INF that cannot be read gives result 2, which the exit code table turns into 11.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin", root_.Path() + "/none.inf"}), 11);
}

TEST_F(KyvHlp1Test, DriverUpdateBindsOnlyTheDevicesItUpdates) {
    const std::string inf = root_.Path() + "/oravin.inf";
    ASSERT_TRUE(WriteFileBytes(inf, "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
                                    "DriverVer=07/25/2014,6.1.7600.16385\r\n[Manufacturer]\r\nKyvern=Kyvern\r\n"
                                    "[Kyvern]\r\n\"Kyvern Oravin\"=Oravin,USBPRINT\\KyvernOravin\r\n"));
    // Fits by a compatible id; another present device that fits the INF is no USB printer instance.
    AddDevice("USBPRINT\\KyvernOravin2\\1&USB001", true, "", "USBPRINT\\KyvernOravin2", {"USBPRINT\\KyvernOravin"});
    // The id holds the part and the default hardware id fits the INF, so only the missing
    // "USBPRINT\" at the start of the instance id keeps this device from being updated.
    AddDevice("USB\\VID_0F1A&PID_0002\\KyvernOravin", true);
    AddDevice("USBPRINT\\KyvernOravin\\2&USB002", false);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin", inf}), 0);
    std::string storeName;
    std::string driverVer;
    EXPECT_EQ(platform::drivers::GetDeviceDriver("USBPRINT\\KyvernOravin2\\1&USB001", &storeName, &driverVer), 0u);
    EXPECT_EQ(driverVer, "07/25/2014,6.1.7600.16385");
    EXPECT_NE(platform::drivers::GetDeviceDriver("USB\\VID_0F1A&PID_0002\\KyvernOravin", &storeName, &driverVer), 0u);
    // Being flagged for reinstallation does not bind a driver; the flag is checked separately
    // below.
    EXPECT_NE(platform::drivers::GetDeviceDriver("USBPRINT\\KyvernOravin\\2&USB002", &storeName, &driverVer), 0u);
    platform::devices::DeviceRecord absent;
    ASSERT_EQ(platform::devices::GetDevice("USBPRINT\\KyvernOravin\\2&USB002", &absent), 0u);
    EXPECT_EQ(absent.configFlags, 0x20u);
    // No model fits: 0xE0000228 is no listed result. Without NEWDEV the update fails too.
    AddDevice("USBPRINT\\KyvernOravin3\\3&USB003", true, "", "USBPRINT\\KyvernOravin3");
    // The longer part picks out just the device added above. With "KyvernOravin" the other devices
    // would be chosen as well.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin3", inf}), 2);
    platform::HideSystemFunction("newdev", "InstallSelectedDriver");
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin2", inf}), 2);
    platform::UnhideAll();
    // A user may not install drivers.
    ::setenv("KYVERN_AS_USER", "1", 1);
    // Result 5, access denied, becomes 7. The variable belongs to the whole process, so it is
    // cleared straight afterwards; otherwise later tests would run as a user too.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"6", "KyvernOravin2", inf}), 7);
    ::unsetenv("KYVERN_AS_USER");
}

// One file for StoredCabinet. The attributes go into the cabinet unchanged, so a test can set any
// bit it wants to see handled.
struct CabMember {
    std::string name;
    std::string bytes;
    uint16_t attributes;
};

// Low byte first, as the cabinet format requires: 0x1234 is written as 34 12. Higher bits of the
// value are dropped.
void Put16(std::string* out, uint32_t value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string* out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A cabinet of one folder of stored (uncompressed) members in one data block, every member dated
// 2014-07-25 12:34:56.
std::string StoredCabinet(const std::vector<CabMember>& members) {
    // Packed as a DOS date, with years counted from 1980: 34, 7 and 25 give 0x44F9.
    const uint16_t date = static_cast<uint16_t>(((2014 - 1980) << 9) | (7 << 5) | 25);
    // The seconds are stored in steps of two, so 56 becomes 28 and the whole is 0x645C. An even
    // number is needed for the exact comparison of times in the extraction test.
    const uint16_t time = static_cast<uint16_t>((12 << 11) | (34 << 5) | (56 / 2));
    std::string files;
    std::string data;
    for (const CabMember& member : members) {
        Put32(&files, static_cast<uint32_t>(member.bytes.size()));
        // The member's offset in the unpacked data is the size of what has been collected so far,
        // so this must come before its bytes are added.
        Put32(&files, static_cast<uint32_t>(data.size()));
        Put16(&files, 0);
        Put16(&files, date);
        Put16(&files, time);
        Put16(&files, member.attributes);
        files += member.name;
        files.push_back('\0');
        data += member.bytes;
    }
    // The file entries follow the header of 36 bytes and the single folder entry of 8.
    const uint32_t filesOffset = 36 + 8;
    // An entry takes 16 bytes plus the name and its zero byte. The six members of the extraction
    // test need 166, so their data block starts at 44 + 166 = 210; with its 8-byte header and 24
    // bytes of data the cabinet is 242 bytes long.
    const uint32_t dataOffset = filesOffset + static_cast<uint32_t>(files.size());
    const uint32_t total = dataOffset + 8 + static_cast<uint32_t>(data.size());
    std::string cab = "MSCF";
    Put32(&cab, 0);
    Put32(&cab, total);
    Put32(&cab, 0);
    Put32(&cab, filesOffset);
    Put32(&cab, 0);
    // The format version is 1.3, and the minor number is stored first.
    cab.push_back(3);
    cab.push_back(1);
    Put16(&cab, 1);
    Put16(&cab, static_cast<uint32_t>(members.size()));
    Put16(&cab, 0);
    Put16(&cab, 0);
    Put16(&cab, 0);
    Put32(&cab, dataOffset);
    // One data block, and then compression type 0, which means that the bytes are stored as they
    // are.
    Put16(&cab, 1);
    Put16(&cab, 0);
    cab += files;
    // A checksum of 0 means that none is given, so the block is accepted without one.
    Put32(&cab, 0);
    // Both sizes are equal because nothing is compressed. They are 16-bit fields and a block holds
    // at most 32768 bytes, so the members together must stay below that; the largest use here has
    // 20007.
    Put16(&cab, static_cast<uint32_t>(data.size()));
    Put16(&cab, static_cast<uint32_t>(data.size()));
    cab += data;
    return cab;
}

TEST_F(KyvHlp1Test, ExtractsTheCoreFilesFromTheCabinet) {
    const std::string cache = root_.Path() + "/cache";
    ASSERT_TRUE(platform::MakeFolders(cache + "/i386"));
    // Present in the folder and in the cabinet with different contents. The check for "dll" below
    // shows that once one file is missing, the cabinet supplies this one too.
    ASSERT_TRUE(WriteFileBytes(cache + "/i386/unidrv.dll", "only one of the five"));
    ASSERT_TRUE(
        WriteFileBytes(cache + "/i386/sp3.cab", StoredCabinet({{"stdnames.gpd", "gpd", 0x20},
                                                               {"readme.txt", "not wanted", 0x20},
                                                               {"unidrv.dll", "dll", 0x21},  // read-only, archive
                                                               {"unidrv.hlp", "hlp", 0x120}, // UTC time
                                                               {"unidrvui.dll", "ui", 0xA0}, // UTF-8 name
                                                               {"unires.dll", "res", 0x20}})));
    ASSERT_EQ(platform::registry::SetString(platform::registry::Root::LocalMachine,
                                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", "DriverCachePath",
                                            cache),
              0u);
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"4"}), 0);
    uint32_t needed = 0;
    platform::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    ASSERT_TRUE(platform::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), needed, &needed));
    const std::string drivers = platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(buffer.data()));
    EXPECT_EQ(tooltest::ReadFileBytes(drivers + "/stdnames.gpd"), "gpd");
    EXPECT_EQ(tooltest::ReadFileBytes(drivers + "/unidrv.dll"), "dll");
    EXPECT_EQ(tooltest::ReadFileBytes(drivers + "/unidrv.hlp"), "hlp");
    EXPECT_EQ(tooltest::ReadFileBytes(drivers + "/unidrvui.dll"), "ui");
    EXPECT_EQ(tooltest::ReadFileBytes(drivers + "/unires.dll"), "res");
    EXPECT_FALSE(FileExists(drivers + "/readme.txt"));
    struct stat info;
    ASSERT_EQ(::stat((drivers + "/unidrv.dll").c_str(), &info), 0);
    // Attribute 0x21 contains the read-only bit, which must end up as a file without write
    // permission for anyone.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    ASSERT_EQ(::stat((drivers + "/unidrv.hlp").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u);
    std::tm utc = {};
    // Years count from 1900 and months from 0, so 114 and 6 stand for July 2014.
    utc.tm_year = 114;
    utc.tm_mon = 6;
    utc.tm_mday = 25;
    utc.tm_hour = 12;
    utc.tm_min = 34;
    utc.tm_sec = 56;
    // The attribute bit 0x100 marks this member's time as UTC. "unires.dll" below has the same
    // stored time without the bit and must be read as local time. On a machine set to UTC the two
    // are equal.
    EXPECT_EQ(info.st_mtime, ::timegm(&utc));
    std::tm local = utc;
    // Leaves it to mktime to find out whether daylight saving time applied on that day.
    local.tm_isdst = -1;
    ASSERT_EQ(::stat((drivers + "/unires.dll").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, std::mktime(&local));
    // Without the cabinet library the command fails.
    platform::HideSystemFunction("cabinet", "FDICopy");
    // The files of the first run are still in the driver directory, so only the exit code can show
    // this failure.
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"4"}), 1);
    platform::UnhideAll();
    // A damaged cabinet fails.
    ASSERT_TRUE(WriteFileBytes(cache + "/i386/sp3.cab", "MSCF and nothing else"));
    EXPECT_EQ(kyvhlp1::RunKyvHlp1({"4"}), 1);
}

// The cabinet library's handlers over memory: the cabinet is no file at all, members land in strings, and
// every call is counted.
struct MemoryCabinet {
    // The library calls the input and output handlers as plain functions without a pointer for the
    // caller's data, so everything they share has to be static. It is never reset, which allows
    // only one test to use it.
    static std::string cabinet;
    static std::map<intptr_t, size_t> readAt;      // cabinet handles -> position
    static std::map<intptr_t, std::string> output; // member handles -> bytes written
    static std::map<std::string, std::string> members;
    static int opens, closes, reads, seeks, allocs, frees;
    // The last handle given out. Cabinets and members draw from the same sequence, so a handle is
    // never in both maps.
    static intptr_t next;

    static void* Alloc(uint32_t size) {
        ++allocs;
        return std::malloc(size);
    }
    static void Free(void* memory) {
        ++frees;
        std::free(memory);
    }
    static intptr_t Open(char* path, int flags, int) {
        ++opens;
        // The library joins the folder and the name it was given, so "mem" and "sp3.cab" must
        // arrive as one path with a slash. Flags of 0 ask for reading only, and -1 reports the
        // failure.
        if (std::string(path) != "mem/sp3.cab" || flags != 0) {
            return -1;
        }
        readAt[++next] = 0;
        return next;
    }
    static uint32_t Read(intptr_t handle, void* buffer, uint32_t size) {
        ++reads;
        size_t& at = readAt.at(handle);
        // Gives no more than is left: 50 bytes asked for at position 100 of 120 yield 20, and at
        // or past the end the count is 0.
        const size_t count = std::min<size_t>(size, cabinet.size() - std::min(at, cabinet.size()));
        std::memcpy(buffer, cabinet.data() + at, count);
        at += count;
        return static_cast<uint32_t>(count);
    }
    static uint32_t Write(intptr_t handle, void* buffer, uint32_t size) {
        // Adds to the end without keeping a position, which relies on the library writing each
        // member from start to finish.
        output.at(handle).append(static_cast<const char*>(buffer), size);
        return size;
    }
    static int Close(intptr_t handle) {
        ++closes;
        // Only cabinet handles are in this map, so closing a member's handle here would return -1.
        return readAt.erase(handle) == 1 ? 0 : -1;
    }
    static long Seek(intptr_t handle, long distance, int whence) {
        ++seeks;
        size_t& at = readAt.at(handle);
        const long base = whence == SEEK_SET   ? 0
                          : whence == SEEK_CUR ? static_cast<long>(at)
                                               : static_cast<long>(cabinet.size());
        // A position before the start is refused; one past the end is accepted, and Read then
        // returns nothing.
        if (base + distance < 0) {
            return -1;
        }
        at = static_cast<size_t>(base + distance);
        return static_cast<long>(at);
    }
    static intptr_t Notify(platform::cabinet::FDINOTIFICATIONTYPE type, platform::cabinet::FDINOTIFICATION* note) {
        // The answer decides what happens to the member: 0 skips it, and a handle tells the
        // library where to write it.
        if (type == platform::cabinet::fdintCOPY_FILE) {
            if (std::string(note->psz1) == "skipped.txt") {
                return 0;
            }
            output[++next] = "";
            return next;
        }
        if (type == platform::cabinet::fdintCLOSE_FILE_INFO) {
            // The library leaves the closing of a member to this notification, so the finished
            // bytes are filed under their name here and the handle is given up. The 1 tells it to
            // go on.
            members[note->psz1] = output.at(note->hf);
            output.erase(note->hf);
            return 1;
        }
        return 0;
    }
};
std::string MemoryCabinet::cabinet;
std::map<intptr_t, size_t> MemoryCabinet::readAt;
std::map<intptr_t, std::string> MemoryCabinet::output;
std::map<std::string, std::string> MemoryCabinet::members;
int MemoryCabinet::opens, MemoryCabinet::closes, MemoryCabinet::reads, MemoryCabinet::seeks, MemoryCabinet::allocs,
    MemoryCabinet::frees;
intptr_t MemoryCabinet::next = 100;

TEST(KyvHlp1CabinetTest, TheCallersHandlersDoAllTheInputAndOutput) {
    using namespace platform::cabinet;
    // The skipped member stands between the two wanted ones, so the library has to pass over its
    // bytes to reach the right start of "b.dll".
    MemoryCabinet::cabinet = StoredCabinet(
        {{"a.dll", "alpha", 0x20}, {"skipped.txt", "no", 0x20}, {"b.dll", std::string(20000, 'b'), 0x21}});
    ERF erf = {};
    HFDI context = FDICreate(MemoryCabinet::Alloc, MemoryCabinet::Free, MemoryCabinet::Open, MemoryCabinet::Read,
                             MemoryCabinet::Write, MemoryCabinet::Close, MemoryCabinet::Seek, cpu80386, &erf);
    ASSERT_NE(context, nullptr);
    // The library takes names as writable text, so these are arrays and not string literals.
    char name[] = "sp3.cab";
    char folder[] = "mem";
    ASSERT_EQ(FDICopy(context, name, folder, 0, MemoryCabinet::Notify, nullptr, nullptr), 1);
    EXPECT_EQ(MemoryCabinet::members,
              (std::map<std::string, std::string>{{"a.dll", "alpha"}, {"b.dll", std::string(20000, 'b')}}));
    EXPECT_GT(MemoryCabinet::opens, 0);
    // Close counts every call, so a close of a member handle would make the two numbers differ.
    EXPECT_EQ(MemoryCabinet::closes, MemoryCabinet::opens); // every cabinet handle closed, no member handle
    EXPECT_TRUE(MemoryCabinet::readAt.empty());
    EXPECT_GT(MemoryCabinet::reads, 0);
    EXPECT_GT(MemoryCabinet::seeks, 0);
    // A cabinet the open handler does not know.
    char missing[] = "none.cab";
    EXPECT_EQ(FDICopy(context, missing, folder, 0, MemoryCabinet::Notify, nullptr, nullptr), 0);
    // The library reports the reason through the structure handed to FDICreate, which must
    // therefore live as long as the context.
    EXPECT_EQ(erf.erfOper, FDIERROR_CABINET_NOT_FOUND);
    EXPECT_EQ(FDIDestroy(context), 1);
    EXPECT_GT(MemoryCabinet::allocs, 1); // the library's memory as well as the context
    // Can hold only after FDIDestroy, because the context itself comes from the same Alloc.
    EXPECT_EQ(MemoryCabinet::frees, MemoryCabinet::allocs);
}

// Asks the shell, so the program is looked for along the same path that std::system uses later.
bool HasProgram(const std::string& name) {
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

long ElapsedMs(const std::chrono::steady_clock::time_point& since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// An MSZIP cabinet made with gcab, extracted by the program; its time beside cabextract's on the same cabinet.
TEST(KyvHlp1CabinetTest, ExtractsAnMszipCabinetBesideCabextract) {
    // Skips instead of failing, so the test suite also passes on a machine without the two
    // programs.
    if (!HasProgram("gcab") || !HasProgram("cabextract")) {
        GTEST_SKIP() << "gcab and cabextract are needed (scripts/install-deps installs them)";
    }
    kyvtest::TempMachineRoot root;
    const std::string cache = root.Path() + "/cache";
    const std::string members = root.Path() + "/members";
    ASSERT_TRUE(platform::MakeFolders(cache + "/i386"));
    ASSERT_TRUE(platform::MakeFolders(members));
    const char* files[] = {"stdnames.gpd", "unidrv.dll", "unidrv.hlp", "unidrvui.dll", "unires.dll"};
    std::string expected[5];
    uint32_t seed = 12345;
    for (int i = 0; i < 5; ++i) {
        // 2 MiB a member, half text-like and half noise, so that MSZIP has work of both kinds.
        std::string bytes;
        for (int j = 0; j < 2 * 1024 * 1024; ++j) {
            // Unsigned arithmetic wraps around, so the fixed seed gives the same bytes in every
            // run. The top byte is used below because the low bits of such a generator repeat
            // quickly.
            seed = seed * 1103515245u + 12345u;
            bytes.push_back(j % 2 == 0 ? static_cast<char>('a' + (j / 64) % 26) : static_cast<char>(seed >> 24));
        }
        expected[i] = bytes;
        ASSERT_TRUE(WriteFileBytes(members + "/" + files[i], bytes));
    }
    const std::string cab = cache + "/i386/sp3.cab";
    // Changes into the folder first so that the members are stored under their bare names, which
    // are the names command 4 looks for.
    ASSERT_EQ(std::system(("cd '" + members + "' && gcab -c -z '" + cab +
                           "' stdnames.gpd unidrv.dll unidrv.hlp unidrvui.dll unires.dll > /dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(platform::registry::SetString(platform::registry::Root::LocalMachine,
                                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", "DriverCachePath",
                                            cache),
              0u);
    long programMs = 0;
    long cabextractMs = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        // Runs as a separate process so that its start-up time is included, as it is for
        // cabextract.
        ASSERT_EQ(tooltest::RunTool("KyvHlp1", {"4"}, 60000).exitCode, 0);
        const long program = ElapsedMs(start);
        start = std::chrono::steady_clock::now();
        ASSERT_EQ(std::system(("cabextract -q -d '" + root.Path() + "/out' '" + cab + "'").c_str()), 0);
        const long cabextract = ElapsedMs(start);
        // Keeps the fastest of three rounds, which is least disturbed by other work on the
        // machine. The first round must always be taken, since the starting value of 0 would beat
        // any real time.
        programMs = round == 0 || program < programMs ? program : programMs;
        cabextractMs = round == 0 || cabextract < cabextractMs ? cabextract : cabextractMs;
    }
    uint32_t needed = 0;
    platform::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    ASSERT_TRUE(platform::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), needed, &needed));
    const std::string drivers = platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(buffer.data()));
    for (int i = 0; i < 5; ++i) {
        // Compares inside EXPECT_TRUE so that a difference prints the file name and not 2 MiB of
        // bytes.
        EXPECT_TRUE(tooltest::ReadFileBytes(drivers + "/" + files[i]) == expected[i]) << files[i];
    }
    // The times are only reported; no ratio fails the test, and a cabextract time of 0 ms is kept
    // out of the division.
    std::printf("sp3.cab (5 x 2 MiB, MSZIP): KyvHlp1 4 %ld ms, cabextract %ld ms, ratio %.2f\n", programMs,
                cabextractMs, cabextractMs > 0 ? static_cast<double>(programMs) / cabextractMs : 0.0);
    RecordProperty("kyvhlp1_ms", static_cast<int>(programMs));
    RecordProperty("cabextract_ms", static_cast<int>(cabextractMs));
}

// Checks that main passes the command's result on as the exit code. The 255 is also the largest
// value that an exit status can carry here.
TEST(KyvHlp1ProgramTest, ExitCodeIsTheResult) {
    kyvtest::TempMachineRoot root;
    EXPECT_EQ(tooltest::RunTool("KyvHlp1", {"3", "Kyvern Absent"}).exitCode, 1);
    EXPECT_EQ(tooltest::RunTool("KyvHlp1", {"3"}).exitCode, 255);
}

} // namespace
