/*
 * Answers questions about the system and the program: operating system version, processor, file
 * versions and standard folders. The version structure starts from its defaults and is overridden
 * by an environment variable when that parses. File versions are not read from files: a file
 * located inside the program folder gets the version compiled into this build, and one elsewhere
 * is treated as having none. Static registrars also offer several of these functions under system
 * library names, so lookups by name reach the same code.
 */
#include "platform/SystemInfo.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/SystemFunctions.h"
#include "platform/WinError.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// The build's version, given by the build (the project version).
#ifndef KYV_FILE_VERSION_MAJOR
#error "KYV_FILE_VERSION_MAJOR/MINOR/BUILD/REVISION come from the build (src/sys/module.cmake)"
#endif

namespace platform {

namespace {

constexpr int32_t kStatusSuccess = 0;
// The cast turns the unsigned pattern into a negative int32_t, so a caller testing for a status
// below zero sees a failure.
constexpr int32_t kStatusInvalidParameter = static_cast<int32_t>(0xC000000Du);

// Parses "a.b.c" (three decimal numbers of 32 bits). False for anything else.
bool ParseVersion(const std::string& text, uint32_t parts[3]) {
    size_t i = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') {
                return false;
            }
            ++i;
        }
        size_t start = i;
        uint64_t value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
            // Checking after each digit keeps value within 32 bits before the next multiplication,
            // so the 64-bit sum can't overflow however long the number is.
            if (value > 0xFFFFFFFFu) {
                return false;
            }
            ++i;
        }
        if (i == start) {
            return false;
        }
        parts[part] = static_cast<uint32_t>(value);
    }
    return i == text.size();
}

// An absolute path with "." and ".." folded, without touching the file system (links stay links, so a
// program folder made of links to the built files still counts as the program folder).
std::string LexicalAbsolute(const std::string& path) {
    std::string full = NormalizePath(path);
    if (full.empty() || full[0] != '/') {
        char cwd[PATH_MAX];
        // Without a current folder the path can't be made absolute, so it is returned still
        // relative.
        if (::getcwd(cwd, sizeof(cwd)) == nullptr) {
            return full;
        }
        full = JoinPath(cwd, full);
    }
    std::vector<std::string> parts;
    // Starts behind the leading slash. "/a/./b/../c" pushes a and b, pops b at "..", then pushes
    // c, giving "/a/c". A ".." at the root has nothing to pop and is dropped, as are empty parts
    // from doubled slashes.
    size_t start = 1;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos) {
            end = full.size();
        }
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) {
        out += "/" + part;
    }
    return out.empty() ? "/" : out;
}

std::string RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which must be freed here. It fails for a
    // path that doesn't exist, and the empty string then makes IsInside answer false.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::string();
    }
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool IsInside(const std::string& path, const std::string& folder) {
    // RealPath reports failure as an empty string. Without this test an empty folder would become
    // the prefix "/" and contain every absolute path.
    if (path.empty() || folder.empty()) {
        return false;
    }
    // The added slash makes the match end at a folder boundary: "/opt/app2/x" is not inside
    // "/opt/app". The folder itself doesn't count as inside.
    std::string prefix = folder == "/" ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// The file a name stands for: as given when it exists, else as ProgramFile() maps it. "" when neither exists.
// ".." is folded first, as the designed platform does with every path it is given.
std::string LocateFile(const std::string& path) {
    std::string normalized = NormalizePath(path);
    std::string absolute = LexicalAbsolute(normalized);
    if (PathExists(absolute)) {
        return absolute;
    }
    // The mapping gets the normalized name and not the absolute one, so a relative name reaches
    // ProgramFile() without the current folder in front.
    std::string mapped = ProgramFile(normalized);
    if (!mapped.empty() && mapped[0] == '/') {
        mapped = LexicalAbsolute(mapped);
    }
    return PathExists(mapped) ? mapped : std::string();
}

// The structure is reset first, so an unset, empty or malformed variable leaves the defaults. All
// three numbers are stored together after parsing succeeds, never a mix of configured and default
// ones.
void FillOsVersion(OsVersionInfo* info) {
    *info = OsVersionInfo();
    const char* configured = std::getenv(kOsVersionVariable);
    if (configured == nullptr || *configured == '\0') {
        return;
    }
    uint32_t parts[3];
    if (!ParseVersion(configured, parts)) {
        OutputDebugLine(std::string("[platform] ") + kOsVersionVariable + "=\"" + configured +
                        "\" is not \"major.minor.build\"; the default version is reported");
        return;
    }
    info->majorVersion = parts[0];
    info->minorVersion = parts[1];
    info->buildNumber = parts[2];
}

const SystemFunctionRegistrar kRtlGetVersionEntry("ntdll", "RtlGetVersion", &RtlGetVersion);
// GetNativeSystemInfo has two overloads, so the cast is needed to pick the one taking a pointer.
// Both kernel32 names lead to that one function.
const SystemFunctionRegistrar kNativeSystemInfoEntry("kernel32", "GetNativeSystemInfo",
                                                     static_cast<void (*)(NativeSystemInfo*)>(&GetNativeSystemInfo));
const SystemFunctionRegistrar kSystemInfoEntry("kernel32", "GetSystemInfo",
                                               static_cast<void (*)(NativeSystemInfo*)>(&GetNativeSystemInfo));
const SystemFunctionRegistrar kProductInfoEntry("kernel32", "GetProductInfo", &GetProductInfo);
const SystemFunctionRegistrar kSystemMetricsEntry("user32", "GetSystemMetrics", &GetSystemMetrics);

} // namespace

OsVersionInfo GetOsVersion() {
    OsVersionInfo info;
    FillOsVersion(&info);
    return info;
}

int32_t RtlGetVersion(OsVersionInfo* info) {
    if (info == nullptr) {
        return kStatusInvalidParameter;
    }
    FillOsVersion(info);
    return kStatusSuccess;
}

// The four version arguments are ignored: with a place to write to, the answer is always the same
// product and 1 for success. A null pointer gives 0.
int32_t GetProductInfo(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t* productType) {
    if (productType == nullptr) {
        return 0;
    }
    *productType = kProductProfessional;
    return 1;
}

int32_t GetSystemMetrics(int32_t) {
    return 0;
}

// The architecture is chosen when the code is compiled, so it describes the build's target; page
// size and processor count are asked from the running system.
NativeSystemInfo GetNativeSystemInfo() {
    NativeSystemInfo info;
#if defined(__x86_64__)
    info.processorArchitecture = 9;
#elif defined(__aarch64__)
    info.processorArchitecture = 12;
#elif defined(__i386__)
    info.processorArchitecture = 0;
#else
    info.processorArchitecture = 0xFFFF;
#endif
    long page = ::sysconf(_SC_PAGESIZE);
    long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; the fallbacks keep a negative result from turning into a huge
    // unsigned number.
    info.pageSize = page > 0 ? static_cast<uint32_t>(page) : 4096;
    info.numberOfProcessors = processors > 0 ? static_cast<uint32_t>(processors) : 1;
    return info;
}

void GetNativeSystemInfo(NativeSystemInfo* info) {
    if (info != nullptr) {
        *info = GetNativeSystemInfo();
    }
}

uint32_t GetFileVersion(const std::string& path, uint16_t* major, uint16_t* minor, uint16_t* build,
                        uint16_t* revision) {
    std::string file = path.empty() ? std::string() : LocateFile(path);
    if (file.empty()) {
        SetLastError(kErrorFileNotFound);
        return kErrorFileNotFound;
    }
    std::string folder = ProgramFolder();
    // Either view is enough. The lexical one accepts a link in the program folder that points to a
    // file elsewhere; the resolved one accepts a file reached through a different path, such as a
    // link to the program folder.
    bool inside =
        IsInside(LexicalAbsolute(file), LexicalAbsolute(folder)) || IsInside(RealPath(file), RealPath(folder));
    if (!inside) {
        SetLastError(kErrorResourceTypeNotFound);
        return kErrorResourceTypeNotFound;
    }
    // Each output is optional, and none is touched on the failure paths above.
    if (major != nullptr) {
        *major = KYV_FILE_VERSION_MAJOR;
    }
    if (minor != nullptr) {
        *minor = KYV_FILE_VERSION_MINOR;
    }
    if (build != nullptr) {
        *build = KYV_FILE_VERSION_BUILD;
    }
    if (revision != nullptr) {
        *revision = KYV_FILE_VERSION_REVISION;
    }
    return kErrorSuccess;
}

std::string GetFileVersionText(const std::string& path) {
    uint16_t a = 0, b = 0, c = 0, d = 0;
    // The last error set by GetFileVersion stays in place for the caller when the text comes back
    // empty.
    if (GetFileVersion(path, &a, &b, &c, &d) != kErrorSuccess) {
        return std::string();
    }
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

std::string BuildVersionText() {
    return std::to_string(KYV_FILE_VERSION_MAJOR) + "." + std::to_string(KYV_FILE_VERSION_MINOR) + "." +
           std::to_string(KYV_FILE_VERSION_BUILD) + "." + std::to_string(KYV_FILE_VERSION_REVISION);
}

std::string CommonAppDataFolder() {
    return DataFolder();
}

std::string UserAppDataFolder() {
    std::string folder = UserHomeFolder() + "/AppData";
    // A failure is only logged and the path is returned anyway, so the caller meets the error when
    // it uses the folder.
    if (!MakeFolders(folder)) {
        OutputDebugLine("[platform] cannot create folder \"" + folder + "\"");
    }
    return folder;
}

std::string TempFolder() {
    const char* value = std::getenv("TMPDIR");
    std::string folder = value != nullptr && *value != '\0' ? value : "/tmp";
    // Trailing slashes are removed so that callers can add "/name": "/var/tmp/" becomes
    // "/var/tmp". The size test keeps a lone "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

} // namespace platform
