#pragma once
// Facts about the system that programs of the designed platform ask for: the OS version record, the native
// system information, the file version of the suite's files, and the known folders. Thread-safe.
#include <cstdint>
#include <string>

namespace platform {

// KYVERN_OS_VERSION="major.minor.build" replaces the version numbers of the record.
constexpr const char* kOsVersionVariable = "KYVERN_OS_VERSION";

// The OS version record (the fields of the designed platform's extended version record).
struct OsVersionInfo {
    uint32_t majorVersion = 10;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 19045;
    uint32_t platformId = 2; // NT
    std::string servicePack; // empty: none
    uint16_t servicePackMajor = 0;
    uint16_t servicePackMinor = 0;
    uint16_t suiteMask = 0x0100; // single-user terminal services, as a desktop edition reports
    uint8_t productType = 1;     // workstation
};

// Windows NT 10.0 build 19045, or the numbers of KYVERN_OS_VERSION when it holds three decimal numbers (a value
// in another form is ignored with a debug line).
OsVersionInfo GetOsVersion();

struct NativeSystemInfo {
    uint16_t processorArchitecture = 0; // 9 x64, 12 ARM64, 0 x86, 0xFFFF unknown
    uint32_t pageSize = 4096;
    uint32_t numberOfProcessors = 1;
};

NativeSystemInfo GetNativeSystemInfo();

// Registered in the run-time system function table (SystemFunctions.h):
//   "ntdll"    "RtlGetVersion"        int32_t (*)(platform::OsVersionInfo*)   0 on success, 0xC000000D for null
//   "kernel32" "GetNativeSystemInfo"  void (*)(platform::NativeSystemInfo*)
//   "kernel32" "GetSystemInfo"        void (*)(platform::NativeSystemInfo*)
//   "kernel32" "GetProductInfo"       int32_t (*)(uint32_t osMajor, uint32_t osMinor, uint32_t spMajor,
//                                                 uint32_t spMinor, uint32_t* productType)
//   "user32"   "GetSystemMetrics"     int32_t (*)(int32_t index)
int32_t RtlGetVersion(OsVersionInfo* info);
void GetNativeSystemInfo(NativeSystemInfo* info);

// The edition's product type code: kProductProfessional for every version; 1 with the type, 0 (type untouched)
// for a null out-parameter.
constexpr uint32_t kProductProfessional = 48;
int32_t GetProductInfo(uint32_t osMajor, uint32_t osMinor, uint32_t spMajor, uint32_t spMinor, uint32_t* productType);

// A system metric: 0 for every index (no metric of the designed platform's display or server editions
// applies here).
int32_t GetSystemMetrics(int32_t index);

// File versions are the build's four numbers (the project version). A file of the program folder (a name
// written "X.exe" or "X.dll" is the program or library X, as ProgramFile() maps it) has this version:
// kErrorSuccess and the four parts. A missing file gives kErrorFileNotFound (2); a file outside the program
// folder has no version information: kErrorResourceTypeNotFound (1813). Null out-parameters are allowed.
uint32_t GetFileVersion(const std::string& path, uint16_t* major, uint16_t* minor, uint16_t* build, uint16_t* revision);

// "major.minor.build.revision" without leading zeros ("1.0.0.0"), or "" when GetFileVersion fails.
std::string GetFileVersionText(const std::string& path);

// The build's four version numbers as text.
std::string BuildVersionText();

// Known folders, created when missing, without a trailing separator:
std::string CommonAppDataFolder(); // the common application-data folder: DataFolder()
std::string UserAppDataFolder();   // the calling user's application data: UserHomeFolder() + "/AppData"
std::string TempFolder();          // $TMPDIR when set and not empty, else /tmp

} // namespace platform
