/*
 * Finds the device path of a USB printer by joining the device interfaces that SetupAPI lists with
 * the printer children recorded in the registry. For an interface served by usbprint, the search
 * goes from its path to its key under the interface class, then to the device instance, to that
 * instance's ParentIdPrefix, and last to a USBPRINT child whose name holds both prefix and port.
 * The helpers turn a failed or oversized read into false or an empty result, so a broken link in
 * this chain drops one candidate and the search goes on.
 */
#include "private/windows/getUsbPath.h"

#include "Logging.h"

#include "platform/Registry.h"
#include "platform/SetupApi.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <vector>

namespace kyvio {

namespace {

namespace reg = platform::registry;
namespace setup = platform::setupapi;

// Sizes of the buffers the values and names are read into.
constexpr size_t kValueBytes = 260;
constexpr size_t kNameUnits = 260;
constexpr uint32_t kServiceBytes = 512;

// A string value that fits a buffer of kValueBytes (UTF-16 with its terminator).
bool readString(const std::string& key, const std::string& name, std::string* value) {
    std::u16string wide;
    // The limit counts the terminator and two bytes a unit: 129 units make (129 + 1) * 2 = 260 and
    // pass, 130 make 262 and fail. On failure *value keeps what it held.
    if (reg::GetStringW(reg::Root::LocalMachine, key, name, &wide) != platform::kErrorSuccess ||
        (wide.size() + 1) * 2 > kValueBytes) {
        return false;
    }
    *value = platform::Utf16ToUtf8(wide);
    return true;
}

std::vector<std::string> subKeys(const std::string& key) {
    std::vector<std::string> names;
    // A failed enumeration counts as no subkeys, so callers loop over nothing and need no error
    // path.
    if (reg::EnumSubKeys(reg::Root::LocalMachine, key, &names) != platform::kErrorSuccess) {
        names.clear();
    }
    std::vector<std::string> fitting;
    for (const std::string& name : names) {
        // Length is measured in UTF-16 units, not UTF-8 bytes: 259 pass, 260 do not.
        if (platform::Utf8ToUtf16(name).size() < kNameUnits) {
            fitting.push_back(name);
        }
    }
    return fitting;
}

bool sameFromFifth(const std::string& keyName, const std::string& path) {
    return keyName.size() >= 4 && path.size() >= 4 && reg::FoldName(keyName.substr(4)) == reg::FoldName(path.substr(4));
}

// The service name of the interface's device, or empty.
std::string serviceName(setup::DeviceInfoSet set, const setup::DeviceInfoData& device) {
    uint32_t required = 0;
    // Called without a buffer just to learn the size in bytes; the result is ignored and required,
    // preset to 0, decides.
    setup::SetupDiGetDeviceRegistryProperty(set, device, setup::kSpdrpService, nullptr, 0, &required);
    if (required == 0 || required >= kServiceBytes) {
        return std::string();
    }
    std::vector<uint8_t> bytes(required);
    if (!setup::SetupDiGetDeviceRegistryProperty(set, device, setup::kSpdrpService, bytes.data(), required,
                                                 &required)) {
        return std::string();
    }
    std::u16string wide;
    // Bytes pair up low byte first, so 0x75 0x00 gives 'u'. The text ends at the first zero unit,
    // and an odd last byte is left out.
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == 0) {
            break;
        }
        wide.push_back(unit);
    }
    return platform::Utf16ToUtf8(wide);
}

} // namespace

bool getUsbPath(const std::string& interfaceClass, const std::string& port, const std::string& driverName,
                std::string* devicePath) {
    const auto trace = KYVLOG_HELPER(kLogTrace);
    const std::string head = "[getUsbPath] [Port: " + port + "] [DrvName: " + driverName + "]";
    trace.log("%s", head);
    setup::DeviceInfoSet set = setup::SetupDiGetClassDevs(interfaceClass, setup::kDigcfDeviceInterface);
    if (set == nullptr) {
        return false;
    }
    bool found = false;
    setup::DeviceInterfaceData data;
    for (uint32_t index = 0; !found && setup::SetupDiEnumDeviceInterfaces(set, interfaceClass, index, &data); ++index) {
        std::u16string widePath;
        setup::DeviceInfoData device;
        if (!setup::SetupDiGetDeviceInterfaceDetail(set, data, &widePath, &device)) {
            continue;
        }
        const std::string path = platform::Utf16ToUtf8(widePath);
        const std::string service = serviceName(set, device);
        // An empty name from a failed read is bypassed here too.
        if (service.find("usbprint") == std::string::npos) {
            trace.log("%s [Bypass] [Service Name: %s] [DevicePath: %s]", head, service, path);
            continue;
        }
        const std::string search = head + " [Search] [DevicePath: " + path + "]";
        trace.log("%s", search);
        std::string classKey;
        if (!setup::SetupDiOpenClassRegKeyEx(interfaceClass, setup::kDiocrInterface, &classKey)) {
            continue;
        }
        for (const std::string& keyName : subKeys(classKey)) {
            if (found || !sameFromFifth(keyName, path)) {
                continue;
            }
            std::string instance;
            if (!readString(classKey + "\\" + keyName, "DeviceInstance", &instance)) {
                continue;
            }
            trace.log("%s [DeviceInstance: %s]", search, instance);
            const std::string enumKey = "SYSTEM\\CurrentControlSet\\Enum\\" + instance;
            std::string prefix;
            if (!readString(enumKey, "ParentIdPrefix", &prefix)) {
                continue;
            }
            trace.log("%s [%s] [ParentIdPrefix: %s]", search, enumKey, prefix);
            const std::string printKey = "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT";
            for (const std::string& model : subKeys(printKey)) {
                for (const std::string& name : subKeys(printKey + "\\" + model)) {
                    // The break leaves just the innermost loop; this test and the one on keyName
                    // keep the outer loops from matching again after a hit.
                    if (found) {
                        break;
                    }
                    trace.log("%s [%s]", search, name);
                    // With prefix 7&1a2b&0 and port USB001, a child named 7&1a2b&0&USB001 passes
                    // both tests.
                    if (name.find(prefix) == std::string::npos || name.find(port) == std::string::npos) {
                        continue;
                    }
                    if (driverName.empty()) {
                        trace.log("%s [%s] [FOUND1]", search, name);
                        found = true;
                        break;
                    }
                    std::string description;
                    if (!readString(printKey + "\\" + model + "\\" + name, "DeviceDesc", &description)) {
                        continue;
                    }
                    trace.log("%s [%s] [DeviceDesc: %s]", search, name, description);
                    if (description == driverName) {
                        trace.log("%s [%s] [FOUND2]", search, name);
                        found = true;
                    }
                }
            }
        }
        // The caller's string is written on success alone.
        if (found) {
            *devicePath = path;
        }
    }
    // Once the set is open, nothing above returns early, so each outcome reaches this release.
    setup::SetupDiDestroyDeviceInfoList(set);
    return found;
}

} // namespace kyvio
