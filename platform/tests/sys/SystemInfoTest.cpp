/*
 * Exercises the platform layer's function lookup table and its queries for OS version, file
 * version, folders and system metrics. Functions are fetched by library and function name, cast to
 * a typed pointer and then called, so a check covers both the lookup and the implementation behind
 * it. The tests steer the code through process-wide state: environment variables for the version,
 * the program folder and the temp folder, plus the registered and hidden entries of the table.
 * That state outlives a test body, so the variables are cleared or restored and hidden entries are
 * unhidden at the end.
 */
#include "platform/SystemInfo.h"
#include "platform/MachineRoot.h"
#include "platform/SystemFunctions.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// A fixed result proves that the registered pointer is the one called, which a non-null lookup
// alone would not show.
int32_t TestFunction() {
    return 42;
}

} // namespace

// Library names match without regard to case, folder or a left-out .dll, while function names must
// match exactly.
TEST(SystemFunctionsTest, LookupFollowsTheTableAndHiddenEntries) {
    using GetVersion = int32_t (*)(OsVersionInfo*);
    for (const char* library : {"ntdll", "NTDLL.DLL", "C:\\Windows\\System32\\ntdll.dll", "ntdll.DLL"}) {
        EXPECT_NE(LookupSystemFunction(library, "RtlGetVersion"), nullptr) << library;
    }
    OsVersionInfo info;
    // Zeroed first, so the 10 expected below can only have been written by the call.
    info.majorVersion = 0;
    auto getVersion = LookupSystemFunctionAs<GetVersion>("ntdll.dll", "RtlGetVersion");
    ASSERT_NE(getVersion, nullptr);
    EXPECT_EQ(getVersion(&info), 0);
    EXPECT_EQ(info.majorVersion, 10u);
    EXPECT_NE(getVersion(nullptr), 0);

    // An unknown function in a known library and an unknown library leave different last errors,
    // which lets a caller tell the two failures apart.
    EXPECT_EQ(LookupSystemFunction("ntdll.dll", "rtlgetversion"), nullptr) << "function names keep their case";
    EXPECT_EQ(GetLastError(), kErrorProcNotFound);
    EXPECT_EQ(LookupSystemFunction("nosuch.dll", "RtlGetVersion"), nullptr);
    EXPECT_EQ(GetLastError(), kErrorModNotFound);

    // Registered with an extension and mixed case but looked up as "kyvtest", so registration has
    // to normalise library names just as lookup does.
    RegisterSystemFunction("KyvTest.dll", "Answer", reinterpret_cast<void*>(&TestFunction));
    auto answer = LookupSystemFunctionAs<int32_t (*)()>("kyvtest", "Answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    HideSystemFunction("NTDLL.dll", "RtlGetVersion");
    // An empty function name hides the whole library: later lookups in it fail with module not
    // found instead of procedure not found.
    HideSystemFunction("kernel32", "");
    EXPECT_EQ(LookupSystemFunction("ntdll", "RtlGetVersion"), nullptr);
    EXPECT_EQ(GetLastError(), kErrorProcNotFound);
    EXPECT_FALSE(IsSystemLibraryAvailable("kernel32.dll"));
    EXPECT_EQ(LookupSystemFunction("kernel32", "GetNativeSystemInfo"), nullptr);
    EXPECT_EQ(GetLastError(), kErrorModNotFound);
    EXPECT_NE(LookupSystemFunction("kyvtest", "Answer"), nullptr) << "other entries stay";
    // Without this the hidden kernel32 would still be missing when a later test in the same
    // process looks up GetProductInfo.
    UnhideAll();
    EXPECT_NE(LookupSystemFunction("ntdll", "RtlGetVersion"), nullptr);
    EXPECT_TRUE(IsSystemLibraryAvailable("KERNEL32.DLL"));
    EXPECT_NE(LookupSystemFunction("kernel32", "GetSystemInfo"), nullptr);
}

TEST(SystemInfoTest, OsVersionIsWindows10UnlessConfigured) {
    ::unsetenv(kOsVersionVariable);
    OsVersionInfo info = GetOsVersion();
    EXPECT_EQ(info.majorVersion, 10u);
    EXPECT_EQ(info.minorVersion, 0u);
    EXPECT_EQ(info.buildNumber, 19045u);
    EXPECT_EQ(info.platformId, 2u);
    EXPECT_EQ(info.productType, 1);
    EXPECT_TRUE(info.servicePack.empty());

    ::setenv(kOsVersionVariable, "6.1.7601", 1);
    info = GetOsVersion();
    EXPECT_EQ(info.majorVersion, 6u);
    EXPECT_EQ(info.minorVersion, 1u);
    EXPECT_EQ(info.buildNumber, 7601u);
    // A value that is not exactly three unsigned 32-bit numbers gives the default version: here a
    // letter, too few parts, too many parts, a sign, and a number above 4294967295.
    for (const char* bad : {"10.x.1", "10.0", "10.0.1.2", "-1.0.0", "99999999999.0.0"}) {
        ::setenv(kOsVersionVariable, bad, 1);
        EXPECT_EQ(GetOsVersion().majorVersion, 10u) << bad;
    }
    ::unsetenv(kOsVersionVariable);

    NativeSystemInfo system = GetNativeSystemInfo();
    EXPECT_GT(system.pageSize, 0u);
    EXPECT_GT(system.numberOfProcessors, 0u);
#if defined(__x86_64__)
    EXPECT_EQ(system.processorArchitecture, 9);
#endif
}

TEST(SystemInfoTest, FileVersionsAreTheBuildVersionForProgramFiles) {
    kyvtest::TempMachineRoot root;
    std::string folder = kyvtest::MakeTempFolder("kyvver.");
    ::setenv(kProgramDirVariable, folder.c_str(), 1);
    std::ofstream(folder + "/QuillonSvc") << "program";
    std::ofstream(folder + "/libportmem.so") << "library";
    // The target lies outside the program folder, so the version asked for below must depend on
    // where the link is, not on where it leads.
    ASSERT_EQ(::symlink("/bin/sh", (folder + "/Linked").c_str()), 0);
    std::string outside = root.Path() + "/outside.bin";
    std::ofstream(outside) << "x";

    const std::string version = BuildVersionText();
    int dots = 0;
    for (char ch : version) {
        dots += ch == '.' ? 1 : 0;
        EXPECT_TRUE(ch == '.' || (ch >= '0' && ch <= '9')) << version;
    }
    EXPECT_EQ(dots, 3) << version;
    // Preset to nonzero values so that parts the call failed to write would not pass for zeros.
    uint16_t a = 9, b = 9, c = 9, d = 9;
    // The file on disk has no extension, so the .exe in the request has to be dropped to find it.
    EXPECT_EQ(GetFileVersion(folder + "/QuillonSvc.exe", &a, &b, &c, &d), kErrorSuccess);
    EXPECT_EQ(std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d), version);
    EXPECT_EQ(GetFileVersionText("portmem.dll"), version) << "a library name beside the program";
    // No "sub" folder is created here, so the backslashes and the ".." have to be resolved in the
    // text of the path.
    EXPECT_EQ(GetFileVersionText(folder + "\\sub\\..\\QuillonSvc"), version);
    EXPECT_EQ(GetFileVersionText(folder + "/Linked"), version) << "a link in the program folder counts";
    EXPECT_EQ(GetFileVersion(folder + "/Missing.exe", &a, nullptr, nullptr, nullptr), kErrorFileNotFound);
    EXPECT_EQ(GetFileVersion("", nullptr, nullptr, nullptr, nullptr), kErrorFileNotFound);
    // An existing file outside the program folder is told apart from a missing one: it has no
    // version, and its version text is empty.
    EXPECT_EQ(GetFileVersion(outside, &a, &b, &c, &d), kErrorResourceTypeNotFound);
    EXPECT_EQ(GetFileVersionText(outside), "");
    ::unsetenv(kProgramDirVariable);
    kyvtest::RemoveTree(folder);
}

TEST(SystemInfoTest, KnownFolders) {
    kyvtest::TempMachineRoot root;
    EXPECT_EQ(CommonAppDataFolder(), root.Path() + "/data");
    std::string appData = UserAppDataFolder();
    EXPECT_EQ(appData, UserHomeFolder() + "/AppData");
    struct stat st;
    // The folder must exist by the time its path is returned.
    EXPECT_EQ(::stat(appData.c_str(), &st), 0);
    const char* old = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", "/var/tmp/kyv/", 1);
    EXPECT_EQ(TempFolder(), "/var/tmp/kyv");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(TempFolder(), "/tmp");
    if (old != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    }
}

TEST(SystemInfoTest, ProductTypeAndSystemMetricsFromTheTable) {
    using ProductInfo = int32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*);
    auto productInfo = LookupSystemFunctionAs<ProductInfo>("kernel32.dll", "GetProductInfo");
    ASSERT_NE(productInfo, nullptr);
    uint32_t type = 0;
    // Here 1 means success and 0 failure, the reverse of the status that RtlGetVersion returns.
    EXPECT_EQ(productInfo(10, 0, 0, 0, &type), 1);
    EXPECT_EQ(type, kProductProfessional);
    EXPECT_EQ(productInfo(10, 0, 0, 0, nullptr), 0);
    auto metrics = LookupSystemFunctionAs<int32_t (*)(int32_t)>("USER32.DLL", "GetSystemMetrics");
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics(89), 0);
}
