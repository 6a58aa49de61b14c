/*
 * Describes the running Windows system and reads version texts and settings from files and the
 * registry. GetWindowsVersionText looks up system functions at run time, then joins product name,
 * edition, service pack, build number and bitness in a length-limited SystemText. The functions
 * that fill a caller's buffer write up to kSystemTextRoom characters including the terminator, so
 * the buffer must have that room. The registry readers written out here report a failed read as an
 * empty text or false, which callers cannot tell from a value that is really empty or zero.
 */
#include "SystemQueries.h"

#include "platform/Registry.h"
#include "platform/SystemFunctions.h"
#include "platform/SystemInfo.h"
#include "platform/Text.h"
#include "updatecomponents/InstalledVersion.h"

#include <cstdio>
#include <string>

namespace coreservices {

namespace {

constexpr const char kDriverRegistryPath[] = "Software\\KyvDrv";

constexpr uint8_t kWorkstation = 1;
constexpr uint16_t kArchitectureX64 = 9;
constexpr uint16_t kArchitectureIa64 = 6;
constexpr uint16_t kArchitectureArm64 = 12;
// Index for GetSystemMetrics. A nonzero result identifies Server 2003 R2, which has the same
// version number, 5.2, as Server 2003.
constexpr int32_t kMetricServerR2 = 89;

// A text of at most kSystemTextRoom - 1 characters, copied with its terminator.
class SystemText {
public:
    void Append(const char* text) {
        while (*text != '\0' && text_.size() < kSystemTextRoom - 1) {
            // The cast through unsigned char prevents sign extension where char is signed: byte
            // 0xE9 becomes U+00E9, not U+FFE9.
            text_.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text++)));
        }
    }
    void Append(const std::u16string& text) {
        for (char16_t c : text) {
            if (text_.size() >= kSystemTextRoom - 1) {
                break;
            }
            text_.push_back(c);
        }
    }
    void CopyTo(char16_t* buffer) const {
        // basic_string::copy writes no terminator, so it is added on the next line. The limit in
        // Append leaves room for it.
        text_.copy(buffer, text_.size());
        buffer[text_.size()] = u'\0';
    }

private:
    std::u16string text_;
};

// Maps the type reported by GetProductInfo to an edition name. Several types share a name, such as
// 4 and 10. An unlisted type gives an empty text, so the system name then stands without an
// edition.
const char* EditionText(uint32_t productType) {
    switch (productType) {
    case 1:
        return "Ultimate Edition";
    case 2:
        return "Home Basic Edition";
    case 3:
        return "Home Premium Edition";
    case 4:
        return "Enterprise Edition";
    case 6:
        return "Business Edition";
    case 7:
        return "Standard Edition";
    case 8:
        return "Datacenter Edition";
    case 9:
        return "Small Business Server";
    case 10:
        return "Enterprise Edition";
    case 11:
        return "Starter Edition";
    case 12:
        return "Datacenter Edition (core installation)";
    case 13:
        return "Standard Edition (core installation)";
    case 14:
        return "Enterprise Edition (core installation)";
    case 15:
        return "Enterprise Edition for Itanium-based Systems";
    case 17:
        return "Web Server Edition";
    case 18:
        return "Cluster Server Edition";
    case 25:
        return "Small Business Server Premium Edition";
    case 48:
        return "Professional";
    default:
        return "";
    }
}

void AppendNames(const platform::OsVersionInfo& version, const platform::NativeSystemInfo& system, SystemText& text) {
    const uint32_t major = version.majorVersion;
    const uint32_t minor = version.minorVersion;
    const bool workstation = version.productType == kWorkstation;
    const uint16_t suite = version.suiteMask;
    // The names in this block end with a space so that the edition can follow directly: "Windows 7
    // " and type 48 give "Windows 7 Professional".
    if (major == 6 || major == 10) {
        if (major == 6 && minor == 0) {
            text.Append(workstation ? "Windows Vista " : "Windows Server 2008 ");
        } else if (major == 6 && minor == 1) {
            text.Append(workstation ? "Windows 7 " : "Windows Server 2008 R2 ");
        } else if (major == 6 && minor == 2) {
            text.Append(workstation ? "Windows 8 " : "Windows Server 2012 ");
        } else if (major == 6 && minor == 3) {
            text.Append(workstation ? "Windows 8.1 " : "Windows Server 2012 R2 ");
        } else if (major == 10 && minor == 0) {
            text.Append(workstation ? "Windows 10 " : "Windows Server Technical Preview ");
        }
        using ProductInfo = int32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*);
        auto productInfo = platform::LookupSystemFunctionAs<ProductInfo>("kernel32.dll", "GetProductInfo");
        uint32_t type = 0;
        // The edition is optional: when the function is not available or returns 0, only the
        // system name is written.
        if (productInfo != nullptr && productInfo(major, minor, 0, 0, &type) != 0) {
            text.Append(EditionText(type));
        }
    }
    // Several products report 5.2, so the order of the tests decides. The R2 metric comes first,
    // then the suite bits, then the x64 workstation, and Server 2003 is what remains.
    if (major == 5 && minor == 2) {
        auto metrics = platform::LookupSystemFunctionAs<int32_t (*)(int32_t)>("user32.dll", "GetSystemMetrics");
        if (metrics != nullptr && metrics(kMetricServerR2) != 0) {
            text.Append("Windows Server 2003 R2, ");
        } else if ((suite & 0x2000) != 0) {
            text.Append("Windows Storage Server 2003");
        } else if ((suite & 0x8000) != 0) {
            text.Append("Windows Home Server");
        } else if (workstation && system.processorArchitecture == kArchitectureX64) {
            text.Append("Windows XP Professional x64 Edition");
        } else {
            text.Append("Windows Server 2003, ");
        }
        // Servers also get an edition, worded by architecture. The higher edition is tested first
        // because suite bits can be combined: on x64, a mask of 0x82 gives "Datacenter x64
        // Edition", not Enterprise.
        if (!workstation) {
            if (system.processorArchitecture == kArchitectureIa64) {
                if ((suite & 0x80) != 0) {
                    text.Append("Datacenter Edition for Itanium-based Systems");
                } else if ((suite & 0x2) != 0) {
                    text.Append("Enterprise Edition for Itanium-based Systems");
                }
            } else if (system.processorArchitecture == kArchitectureX64) {
                text.Append((suite & 0x80) != 0  ? "Datacenter x64 Edition"
                            : (suite & 0x2) != 0 ? "Enterprise x64 Edition"
                                                 : "Standard x64 Edition");
            } else {
                text.Append((suite & 0x4000) != 0  ? "Compute Cluster Edition"
                            : (suite & 0x80) != 0  ? "Datacenter Edition"
                            : (suite & 0x2) != 0   ? "Enterprise Edition"
                            : (suite & 0x400) != 0 ? "Web Edition"
                                                   : "Standard Edition");
            }
        }
    }
    if (major == 5 && minor == 1) {
        text.Append("Windows XP ");
        text.Append((suite & 0x200) != 0 ? "Home Edition" : "Professional");
    }
    if (major == 5 && minor == 0) {
        text.Append("Windows 2000 ");
        text.Append(workstation           ? "Professional"
                    : (suite & 0x80) != 0 ? "Datacenter Server"
                    : (suite & 0x2) != 0  ? "Advanced Server"
                                          : "Server");
    }
}

// A string value of the key in the 64-bit view, when its bytes with the terminator fit roomBytes.
QString ReadMachineString(const QString& keyPath, const char* name, size_t roomBytes) {
    std::u16string value;
    if (platform::registry::GetStringW(platform::registry::Root::LocalMachine, keyPath.toStdString(), name, &value) !=
        0) {
        return QString();
    }
    // Cuts the text at the first zero character, so a terminator stored with the value neither
    // counts towards the length nor reaches the result.
    const size_t end = value.find(u'\0');
    if (end != std::u16string::npos) {
        value.resize(end);
    }
    // A value that is too long is rejected, not shortened. With a room of 1024 bytes, 511
    // characters need exactly 1024 and pass, while 512 need 1026 and give an empty text.
    if ((value.size() + 1) * sizeof(char16_t) > roomBytes) {
        return QString();
    }
    return QString::fromStdU16String(value);
}

} // namespace

// Returns false without writing to the buffer when the version cannot be read, the platform id is
// not 2 or the major version is 4 or lower.
bool GetWindowsVersionText(char16_t* buffer) {
    auto getVersion =
        platform::LookupSystemFunctionAs<int32_t (*)(platform::OsVersionInfo*)>("ntdll.dll", "RtlGetVersion");
    platform::OsVersionInfo version;
    if (buffer == nullptr || getVersion == nullptr || getVersion(&version) != 0) {
        return false;
    }
    platform::NativeSystemInfo system;
    auto native =
        platform::LookupSystemFunctionAs<void (*)(platform::NativeSystemInfo*)>("kernel32.dll", "GetNativeSystemInfo");
    // GetSystemInfo stands in where GetNativeSystemInfo does not exist. The architecture is used
    // only to word the 5.2 names.
    if (native == nullptr) {
        native =
            platform::LookupSystemFunctionAs<void (*)(platform::NativeSystemInfo*)>("kernel32.dll", "GetSystemInfo");
    }
    if (native != nullptr) {
        native(&system);
    }
    if (version.platformId != 2 || version.majorVersion <= 4) {
        return false;
    }
    // GetBitnessSuffix writes into a buffer of its own, because the suffix has to come after the
    // build number.
    char16_t bitness[kSystemTextRoom];
    GetBitnessSuffix(bitness);

    SystemText text;
    text.Append("Microsoft ");
    AppendNames(version, system, text);
    // The space is added only together with a service pack, since the build text brings its own
    // leading space.
    if (!version.servicePack.empty()) {
        text.Append(" ");
        text.Append(version.servicePack.c_str());
    }
    char build[80];
    // A complete text reads "Microsoft Windows 7 Professional Service Pack 1 (build 7601),
    // 64-bit". If the parts exceed the limit, the end is cut off, so the bitness is lost first.
    std::snprintf(build, sizeof(build), " (build %d)", static_cast<int>(version.buildNumber));
    text.Append(build);
    text.Append(std::u16string(bitness));
    text.CopyTo(buffer);
    return true;
}

// Writes ", 64-bit" or ", 32-bit", with the comma included so that the result can be appended
// directly to another text. A null buffer is ignored.
void GetBitnessSuffix(char16_t* buffer) {
    if (buffer == nullptr) {
        return;
    }
    // The system's own architecture (not the process's): 64-bit systems report x64, ARM64 or Itanium.
    platform::NativeSystemInfo system;
    auto native =
        platform::LookupSystemFunctionAs<void (*)(platform::NativeSystemInfo*)>("kernel32.dll", "GetNativeSystemInfo");
    if (native != nullptr) {
        native(&system);
    } else {
        // There is no fallback to GetSystemInfo here: without the native function the architecture
        // is set to 0, which leads to ", 32-bit".
        system.processorArchitecture = 0;
    }
    const uint16_t architecture = system.processorArchitecture;
    const bool wide =
        architecture == kArchitectureX64 || architecture == kArchitectureArm64 || architecture == kArchitectureIa64;
    SystemText text;
    text.Append(wide ? ", 64-bit" : ", 32-bit");
    text.CopyTo(buffer);
}

QString GetFileVersionText(const QString& path) {
    // QString::toStdString produces UTF-8, so the path is handed over in that encoding.
    return QString::fromStdString(platform::GetFileVersionText(path.toStdString()));
}

QString ReadDisplayVersion(const QString& keyPath) {
    return QString::fromStdString(
        updatecomponents::ReadInstalledVersion(keyPath.toStdString(), updatecomponents::kWindowVersionRule));
}

QString ReadInstallerAppPath(const QString& keyPath) {
    // The limit is in bytes, enough for 511 UTF-16 characters and the terminator. Longer paths
    // come back empty.
    return ReadMachineString(keyPath, "Inno Setup: App Path", 1024);
}

// Reads a value below kDriverRegistryPath and returns whether it is nonzero. A null name, a failed
// read and data of more than four bytes all give false.
bool ReadDriverRegistryFlag(const char16_t* valueName) {
    if (valueName == nullptr) {
        return false;
    }
    platform::registry::ValueType type{};
    std::vector<uint8_t> data;
    if (platform::registry::GetValue(platform::registry::Root::LocalMachine, kDriverRegistryPath,
                                     platform::Utf16ToUtf8(valueName), &type, &data) != 0 ||
        data.size() > 4) {
        return false;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        // The bytes are joined with the lowest first, so 00 01 00 00 becomes 256 and counts as
        // set. Shorter data works the same way, and empty data leaves 0, which is false.
        value |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    return value != 0;
}

} // namespace coreservices
