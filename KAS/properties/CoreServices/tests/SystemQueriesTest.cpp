// The system and version queries: the operating-system text over injected version records and product
// types, hidden entry points, the program files' versions, the installer's uninstall entry and the driver
// switches.
#include "SystemQueries.h"

#include "TempMachineRoot.h"

#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/SystemFunctions.h"
#include "platform/SystemInfo.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace coreservices;
namespace reg = platform::registry;

namespace {

// What the injected entry points report.
platform::OsVersionInfo g_version;
// These globals feed the injected entry points below, which read them at call time. A case
// therefore only assigns new values and registers nothing again.
uint32_t g_productType = 48;
uint16_t g_architecture = 9;
int32_t g_serverR2 = 0;

// Overwrites the caller's whole record, including whatever the query put in it beforehand, and
// reports success with status 0.
int32_t FakeGetVersion(platform::OsVersionInfo* info) {
    *info = g_version;
    return 0;
}
// The status has its top bit set, so it is negative as an int32_t, the NTSTATUS form of an error.
// The record is left as the caller passed it.
int32_t FailingGetVersion(platform::OsVersionInfo*) {
    return static_cast<int32_t>(0xC0000001u);
}
// Ignores the version numbers it is given, so a row of the table can pair any edition code with
// any version. The result 1 means success here, unlike the 0 of the version call.
int32_t FakeProductInfo(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t* type) {
    *type = g_productType;
    return 1;
}
// Only the architecture carries information; the other fields are reset. In the table below 0
// leads to 32-bit and both 6 and 9 lead to 64-bit.
void FakeSystemInfo(platform::NativeSystemInfo* info) {
    *info = platform::NativeSystemInfo();
    info->processorArchitecture = g_architecture;
}
// Answers for index 89 alone, the one that decides whether "R2" appears in the Server 2003 text.
// Any other metric reads as 0.
int32_t FakeMetrics(int32_t index) {
    return index == 89 ? g_serverR2 : 0;
}

// Registered and hidden entry points belong to the platform layer, not to the test object, so they
// outlive a test. The fixture puts them back after each one; otherwise the next test would still
// see the fakes.
class SystemQueries : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::PrepareMachineRoot()); }
    // Also called in the middle of a test to get the layer's own entries back, so it has to stay
    // repeatable: the framework runs it once more at the end.
    void TearDown() override {
        platform::UnhideAll();
        // The layer's own entries back.
        platform::RegisterSystemFunction(
            "ntdll", "RtlGetVersion",
            reinterpret_cast<void*>(static_cast<int32_t (*)(platform::OsVersionInfo*)>(&platform::RtlGetVersion)));
        platform::RegisterSystemFunction("kernel32", "GetNativeSystemInfo",
                                         reinterpret_cast<void*>(static_cast<void (*)(platform::NativeSystemInfo*)>(
                                             &platform::GetNativeSystemInfo)));
        platform::RegisterSystemFunction("kernel32", "GetProductInfo",
                                         reinterpret_cast<void*>(&platform::GetProductInfo));
        platform::RegisterSystemFunction("user32", "GetSystemMetrics",
                                         reinterpret_cast<void*>(&platform::GetSystemMetrics));
    }
    void Inject() {
        platform::RegisterSystemFunction("ntdll", "RtlGetVersion", reinterpret_cast<void*>(&FakeGetVersion));
        platform::RegisterSystemFunction("kernel32", "GetProductInfo", reinterpret_cast<void*>(&FakeProductInfo));
        platform::RegisterSystemFunction("kernel32", "GetNativeSystemInfo", reinterpret_cast<void*>(&FakeSystemInfo));
        platform::RegisterSystemFunction("user32", "GetSystemMetrics", reinterpret_cast<void*>(&FakeMetrics));
    }
    // Fills the buffer with a known word first, so that a refused query also shows whether it
    // wrote anything. "<false> untouched" means that it returned false and left the buffer alone.
    static std::string Text() {
        char16_t buffer[kSystemTextRoom] = u"untouched";
        bool read = GetWindowsVersionText(buffer);
        return read ? QString::fromUtf16(buffer).toStdString() : "<false> " + QString::fromUtf16(buffer).toStdString();
    }

    kyvtest::TempMachineRoot root_;
};

// The layer's own record has to be checked before Inject(), because the fakes stay registered for
// the rest of the test.
TEST_F(SystemQueries, WindowsVersionTextOverInjectedRecords) {
    // The layer's own record: this build's system.
    EXPECT_EQ(Text(), "Microsoft Windows 10 Professional (build 19045), 64-bit");

    Inject();
    // Each row is one injected machine and the text it must give. The product type separates
    // workstation from server: 5.2 with type 1 and architecture 9 is XP Professional x64, while
    // type 3 gives the Server 2003 names, chosen by suite mask and architecture. A known version
    // with an edition code that adds no text keeps two spaces, as in "8.1  (build 9600)".
    const struct {
        uint32_t major, minor, build;
        uint8_t productType;
        uint16_t suite;
        const char* servicePack;
        uint32_t edition;
        uint16_t architecture;
        int32_t serverR2;
        const char* expected;
    } cases[] = {
        {10, 0, 19045, 1, 0x100, "", 48, 9, 0, "Microsoft Windows 10 Professional (build 19045), 64-bit"},
        {10, 0, 22631, 1, 0x100, "", 48, 9, 0, "Microsoft Windows 10 Professional (build 22631), 64-bit"},
        {6, 1, 7601, 1, 0x100, "Service Pack 1", 1, 0, 0,
         "Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 32-bit"},
        {6, 4, 9800, 1, 0, "", 4, 9, 0, "Microsoft Enterprise Edition (build 9800), 64-bit"},
        {10, 0, 20348, 3, 0, "", 8, 9, 0,
         "Microsoft Windows Server Technical Preview Datacenter Edition (build 20348), 64-bit"},
        {6, 3, 9600, 1, 0, "", 5, 9, 0, "Microsoft Windows 8.1  (build 9600), 64-bit"},
        {6, 0, 6002, 1, 0, "", 49, 0, 0, "Microsoft Windows Vista  (build 6002), 32-bit"},
        {11, 0, 1, 1, 0, "", 48, 9, 0, "Microsoft  (build 1), 64-bit"},
        {5, 1, 2600, 1, 0x200, "Service Pack 3", 0, 0, 0,
         "Microsoft Windows XP Home Edition Service Pack 3 (build 2600), 32-bit"},
        {5, 2, 3790, 3, 0x80, "", 0, 9, 0,
         "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790), 64-bit"},
        {5, 2, 3790, 3, 0x2, "", 0, 6, 0,
         "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 3790), 64-bit"},
        {5, 2, 3790, 3, 0x400, "", 0, 0, 0, "Microsoft Windows Server 2003, Web Edition (build 3790), 32-bit"},
        {5, 2, 3790, 3, 0, "", 0, 0, 1, "Microsoft Windows Server 2003 R2, Standard Edition (build 3790), 32-bit"},
        {5, 2, 3790, 1, 0, "", 0, 9, 0, "Microsoft Windows XP Professional x64 Edition (build 3790), 64-bit"},
        {5, 0, 2195, 3, 0x2, "", 0, 0, 0, "Microsoft Windows 2000 Advanced Server (build 2195), 32-bit"},
        {4, 0, 1381, 1, 0, "", 0, 0, 0, "<false> untouched"},
    };
    for (const auto& c : cases) {
        // Starts from a fresh record so that no field of the previous row carries over. The
        // platform id keeps its default, which the query accepts.
        g_version = platform::OsVersionInfo();
        g_version.majorVersion = c.major;
        g_version.minorVersion = c.minor;
        g_version.buildNumber = c.build;
        g_version.productType = c.productType;
        g_version.suiteMask = c.suite;
        g_version.servicePack = c.servicePack;
        g_productType = c.edition;
        g_architecture = c.architecture;
        g_serverR2 = c.serverR2;
        EXPECT_EQ(Text(), c.expected) << c.major << "." << c.minor << " " << c.build;
    }
    // Only the platform id differs from a default record, and a default record is accepted further
    // down, so the refusal comes from that id alone.
    g_version = platform::OsVersionInfo();
    g_version.platformId = 1;
    EXPECT_EQ(Text(), "<false> untouched");

    // A service-pack text that would pass the room: the text stops at 255 characters.
    g_version = platform::OsVersionInfo();
    // 400 characters are more than the whole buffer holds, so the cut falls inside the
    // service-pack text and the build and bitness parts no longer fit.
    g_version.servicePack = std::string(400, 'S');
    char16_t buffer[kSystemTextRoom];
    // A marker in the last place proves that the query itself writes the terminator there; an
    // uninitialised buffer might hold a zero by chance.
    buffer[kSystemTextRoom - 1] = u'x';
    ASSERT_TRUE(GetWindowsVersionText(buffer));
    EXPECT_EQ(QString::fromUtf16(buffer).size(), kSystemTextRoom - 1);
    EXPECT_EQ(buffer[kSystemTextRoom - 1], u'\0');
}

// Covers two ways an entry point can let the query down: it is found but returns an error, or it
// cannot be found. For the version call both must end in false with the buffer unchanged.
TEST_F(SystemQueries, HiddenOrFailingEntryPoints) {
    platform::RegisterSystemFunction("ntdll", "RtlGetVersion", reinterpret_cast<void*>(&FailingGetVersion));
    EXPECT_EQ(Text(), "<false> untouched");
    platform::HideSystemFunction("ntdll", "RtlGetVersion");
    EXPECT_EQ(Text(), "<false> untouched");
    platform::UnhideAll();
    // Unhiding alone would bring back the failing fake registered above. The checks that follow
    // need the layer's real version record, so the registrations are restored too.
    TearDown();
    // Without the product type the edition is left out; without the native information the bitness is 32.
    platform::HideSystemFunction("kernel32", "GetProductInfo");
    EXPECT_EQ(Text(), "Microsoft Windows 10  (build 19045), 64-bit");
    platform::HideSystemFunction("kernel32", "");
    // The product type is still hidden from the step before, so the edition stays out and only the
    // bitness changes.
    EXPECT_EQ(Text(), "Microsoft Windows 10  (build 19045), 32-bit");
    platform::UnhideAll();
    char16_t suffix[kSystemTextRoom];
    // The suffix brings its own comma and space, so it can be appended directly to the text that
    // ends with the build number.
    GetBitnessSuffix(suffix);
    EXPECT_EQ(QString::fromUtf16(suffix), ", 64-bit");
}

TEST_F(SystemQueries, FileVersionsAndInstallerEntry) {
    // build/bin's programs, as the host sees them beside itself.
    ::setenv(platform::kProgramDirVariable, kyvtest::BinDir().c_str(), 1);
    const QString version = QString::fromStdString(platform::BuildVersionText());
    EXPECT_EQ(version.split('.').size(), 4);
    EXPECT_EQ(GetFileVersionText(QString::fromStdString(kyvtest::BinDir() + "/libCoreServices.so")), version);
    // A bare program name is looked up in the directory set through the variable above, whereas
    // the library was given by its full path.
    EXPECT_EQ(GetFileVersionText("QuillonSvc.exe"), version);
    // A file without a version and a file that does not exist both give an empty text, so a caller
    // cannot tell them apart by the result.
    EXPECT_EQ(GetFileVersionText("/etc/hostname"), "");
    EXPECT_EQ(GetFileVersionText(QString::fromStdString(kyvtest::BinDir() + "/NoSuchFile.dll")), "");
    ::unsetenv(platform::kProgramDirVariable);

    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KyvSuite_is1";
    // Read before anything is written: a missing key gives an empty text, not an error.
    EXPECT_EQ(ReadDisplayVersion(QString::fromStdString(key)), "");
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, key, "DisplayVersion", "4.2.1"), 0u);
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, key, "Inno Setup: App Path", "C:\\Program Files\\Kyv"), 0u);
    EXPECT_EQ(ReadDisplayVersion(QString::fromStdString(key)), "4.2.1");
    EXPECT_EQ(ReadInstallerAppPath(QString::fromStdString(key)), "C:\\Program Files\\Kyv");
    // The version text has room for 255 characters plus the terminator. A longer value is not cut
    // as the system text is: 256 characters already give an empty result.
    const struct {
        size_t length;
        bool fits;
    } lengths[] = {{255, true}, {256, false}, {300, false}};
    for (const auto& l : lengths) {
        ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, key, "DisplayVersion", std::string(l.length, '9')), 0u);
        EXPECT_EQ(ReadDisplayVersion(QString::fromStdString(key)).size(), l.fits ? static_cast<int>(l.length) : 0)
            << l.length;
    }
    // The installation path has a larger room: 511 characters come back whole, and 512 give an
    // empty text.
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, key, "Inno Setup: App Path", std::string(511, 'p')), 0u);
    EXPECT_EQ(ReadInstallerAppPath(QString::fromStdString(key)).size(), 511);
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, key, "Inno Setup: App Path", std::string(512, 'p')), 0u);
    EXPECT_EQ(ReadInstallerAppPath(QString::fromStdString(key)), "");
}

// A switch is on only when its value exists, is a DWORD and is not zero. The 7 shows that the
// value need not be 1, and the QWORD holding 1 shows that the type counts.
TEST_F(SystemQueries, DriverSwitches) {
    // Asked before the test writes any value, so this covers a switch that was never set.
    EXPECT_FALSE(ReadDriverRegistryFlag(u"CardModel"));
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\KyvDrv", "Off", 0), 0u);
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\KyvDrv", "On", 7), 0u);
    ASSERT_EQ(reg::SetQword(reg::Root::LocalMachine, "Software\\KyvDrv", "Wide", 1), 0u);
    EXPECT_FALSE(ReadDriverRegistryFlag(u"Off"));
    EXPECT_TRUE(ReadDriverRegistryFlag(u"On"));
    EXPECT_FALSE(ReadDriverRegistryFlag(u"Wide"));
    EXPECT_FALSE(ReadDriverRegistryFlag(u"Missing"));
    // A null name is accepted and reads as off.
    EXPECT_FALSE(ReadDriverRegistryFlag(nullptr));
}

} // namespace
