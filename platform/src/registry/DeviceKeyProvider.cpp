/*
 * Answers registry calls on the device keys from the device table, read afresh for each call.
 * Paths arrive relative to the registered prefix, so an instance id is a device's key path and
 * every shorter part of it is a key that only leads on. KeyExists and EnumSubKeys rest on
 * ChildrenOf, while EnumValues and GetValue rest on DeviceAt. Ids and value names are compared
 * after FoldName, so case does not matter. A static object registers the provider when the library
 * is loaded.
 */
#include "DeviceKeyProvider.h"

#include "ValueCodec.h"

#include "platform/DebugOutput.h"
#include "platform/Devices.h"
#include "platform/Text.h"

#include <memory>

namespace platform {
namespace registry {

namespace {

constexpr const char* kHardwareId = "HardwareID";
constexpr const char* kCompatibleIds = "CompatibleIDs";
constexpr const char* kContainerId = "ContainerID";
constexpr const char* kConfigFlags = "ConfigFlags";
constexpr const char* kParentIdPrefix = "ParentIdPrefix";

// The parent id prefix that a USB interface of the device gives its children, or empty.
std::string ParentIdPrefixOf(const std::string& instanceId) {
    std::vector<devices::UsbInterfaceRecord> interfaces;
    // A failed listing counts as no prefix: the value is then simply absent and the device's other
    // values can still be read.
    if (devices::EnumUsbInterfaces(&interfaces) != kErrorSuccess) {
        return std::string();
    }
    for (const devices::UsbInterfaceRecord& usb : interfaces) {
        // Interfaces without a prefix are passed over, so the first one of this device that has a
        // prefix decides.
        if (!usb.parentIdPrefix.empty() && FoldName(usb.instanceId) == FoldName(instanceId)) {
            return usb.parentIdPrefix;
        }
    }
    return std::string();
}

// The device whose instance id is path (without case), or the error: 2 when none is.
uint32_t DeviceAt(const std::string& path, devices::DeviceRecord* device) {
    // The empty path is the top key, which is no device. EnumValues takes this error as its cue to
    // ask KeyExists.
    if (path.empty()) {
        return kErrorFileNotFound;
    }
    std::vector<devices::DeviceRecord> all;
    const uint32_t error = devices::EnumDevices(&all);
    if (error != kErrorSuccess) {
        return error;
    }
    const std::string folded = FoldName(path);
    for (const devices::DeviceRecord& record : all) {
        if (FoldName(record.instanceId) == folded) {
            *device = record;
            return kErrorSuccess;
        }
    }
    return kErrorFileNotFound;
}

// The elements that follow path in the devices' instance ids (first spelling of each); *exists when path is
// an instance id or lies on the way to one.
uint32_t ChildrenOf(const std::string& path, std::vector<std::string>* names, bool* exists) {
    // The top key exists even when the table holds no device.
    names->clear();
    *exists = path.empty();
    std::vector<devices::DeviceRecord> all;
    const uint32_t error = devices::EnumDevices(&all);
    if (error != kErrorSuccess) {
        return error;
    }
    // The closing backslash keeps the match to whole elements: "USB\VID_1" must not take in
    // "USB\VID_10\A".
    const std::string prefix = path.empty() ? std::string() : FoldName(path) + "\\";
    std::vector<std::string> seen;
    for (const devices::DeviceRecord& record : all) {
        const std::string folded = FoldName(record.instanceId);
        // This is the device's own key: it exists but adds no child. The search goes on, since
        // other ids may lie below it.
        if (!path.empty() && folded + "\\" == prefix) {
            *exists = true;
            continue;
        }
        if (folded.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        *exists = true;
        // Folding keeps the length of ASCII ids; the element is cut from the id as written.
        const size_t end = record.instanceId.find('\\', prefix.size());
        // For path "USB" the id "USB\VID_0F1A&PID_0002\SERIAL" gives "VID_0F1A&PID_0002". On the
        // last element find returns npos, and the count is then so large that substr takes all
        // that is left.
        const std::string child = record.instanceId.substr(prefix.size(), end - prefix.size());
        const std::string foldedChild = FoldName(child);
        bool known = false;
        // Devices that share an element give one child: two serial numbers below the same
        // "VID_..." element list it once, in the spelling met first.
        for (const std::string& s : seen) {
            known = known || s == foldedChild;
        }
        if (!known) {
            seen.push_back(foldedChild);
            names->push_back(child);
        }
    }
    return kErrorSuccess;
}

struct DeviceKeysRegistration {
    DeviceKeysRegistration() {
        const uint32_t error = RegisterVirtualKeyProvider(Root::LocalMachine, kDeviceEnumRegistryPath,
                                                          std::make_shared<DeviceKeyProvider>());
        // A provider that is already registered for the prefix is no reason for a log line. Other
        // errors are only logged, as a constructor run at load has no caller to report to.
        if (error != kErrorSuccess && error != kErrorAlreadyExists) {
            OutputDebugLine(std::string("[registry] cannot answer the device keys: error ") + std::to_string(error));
        }
    }
};

// Made when the library is loaded: every process that reads the registry sees the devices.
const DeviceKeysRegistration registration;

} // namespace

uint32_t DeviceKeyProvider::KeyExists(const std::string& path) {
    std::vector<std::string> names;
    bool exists = false;
    const uint32_t error = ChildrenOf(path, &names, &exists);
    return error != kErrorSuccess ? error : (exists ? kErrorSuccess : kErrorFileNotFound);
}

uint32_t DeviceKeyProvider::EnumSubKeys(const std::string& path, std::vector<std::string>* names) {
    bool exists = false;
    const uint32_t error = ChildrenOf(path, names, &exists);
    // A device with nothing below it gives success and an empty list; not found is kept for paths
    // that lead to no device.
    return error != kErrorSuccess ? error : (exists ? kErrorSuccess : kErrorFileNotFound);
}

uint32_t DeviceKeyProvider::EnumValues(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    devices::DeviceRecord device;
    const uint32_t error = DeviceAt(path, &device);
    if (error == kErrorFileNotFound) {
        return KeyExists(path); // a key on the way to devices holds no values
    }
    if (error != kErrorSuccess) {
        return error;
    }
    if (!device.hardwareId.empty()) {
        names->push_back(kHardwareId);
    }
    if (!device.compatibleIds.empty()) {
        names->push_back(kCompatibleIds);
    }
    if (!device.containerId.empty()) {
        names->push_back(kContainerId);
    }
    // Listed for every device, while the other names depend on the device's data. GetValue tests
    // the same conditions, so change both together or a listed name could not be read.
    names->push_back(kConfigFlags);
    if (!ParentIdPrefixOf(device.instanceId).empty()) {
        names->push_back(kParentIdPrefix);
    }
    return kErrorSuccess;
}

uint32_t DeviceKeyProvider::GetValue(const std::string& path, const std::string& name, ValueType* type,
                                     std::vector<uint8_t>* data) {
    devices::DeviceRecord device;
    // Unlike in EnumValues, not found is final here: a key on the way to a device has no value to
    // give.
    const uint32_t error = DeviceAt(path, &device);
    if (error != kErrorSuccess) {
        return error;
    }
    const std::string folded = FoldName(name);
    if (folded == FoldName(kHardwareId) && !device.hardwareId.empty()) {
        *type = ValueType::MultiString;
        // The single id is stored as a list of one item, the form that the multi-string type asks
        // for.
        return EncodeMultiString({device.hardwareId}, data) ? kErrorSuccess : kErrorFileNotFound;
    }
    if (folded == FoldName(kCompatibleIds) && !device.compatibleIds.empty()) {
        *type = ValueType::MultiString;
        return EncodeMultiString(device.compatibleIds, data) ? kErrorSuccess : kErrorFileNotFound;
    }
    if (folded == FoldName(kContainerId) && !device.containerId.empty()) {
        *type = ValueType::String;
        *data = EncodeString(Utf8ToUtf16(device.containerId));
        return kErrorSuccess;
    }
    if (folded == FoldName(kConfigFlags)) {
        *type = ValueType::Dword;
        *data = EncodeDword(device.configFlags);
        return kErrorSuccess;
    }
    if (folded == FoldName(kParentIdPrefix)) {
        // Looked up only when this name is asked for, because it takes a second listing, that of
        // the USB interfaces.
        const std::string prefix = ParentIdPrefixOf(device.instanceId);
        if (!prefix.empty()) {
            *type = ValueType::String;
            *data = EncodeString(Utf8ToUtf16(prefix));
            return kErrorSuccess;
        }
    }
    return kErrorFileNotFound;
}

} // namespace registry
} // namespace platform
