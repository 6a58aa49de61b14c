#include "platform/SetupApi.h"

#include "platform/Devices.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "ValueCodec.h"

#include <cstring>

namespace platform {
namespace setupapi {

struct DeviceInfoList {
    std::string classGuid;
    std::vector<devices::UsbInterfaceRecord> interfaces;
};

namespace {

bool IsUsbClass(const std::string& guid) {
    return registry::FoldName(guid) == registry::FoldName(kGuidDevInterfaceUsbDevice);
}

template <typename T>
T Fail(uint32_t error, T value) {
    SetLastError(error);
    return value;
}

} // namespace

DeviceInfoSet SetupDiGetClassDevs(const std::string& classGuid, uint32_t flags) {
    if ((flags & kDigcfDeviceInterface) == 0) {
        return Fail<DeviceInfoSet>(kErrorInvalidParameter, nullptr);
    }
    auto* set = new DeviceInfoList;
    set->classGuid = classGuid;
    if (IsUsbClass(classGuid)) {
        std::vector<devices::UsbInterfaceRecord> all;
        const uint32_t error = devices::EnumUsbInterfaces(&all);
        if (error != kErrorSuccess) {
            delete set;
            return Fail<DeviceInfoSet>(error, nullptr);
        }
        for (const devices::UsbInterfaceRecord& usb : all) {
            devices::DeviceRecord device;
            const bool present =
                devices::GetDevice(usb.instanceId, &device) == kErrorSuccess ? device.present : !usb.deviceNode.empty();
            if ((flags & kDigcfPresent) == 0 || present) {
                set->interfaces.push_back(usb);
            }
        }
    }
    SetLastError(kErrorSuccess);
    return set;
}

bool SetupDiEnumDeviceInterfaces(DeviceInfoSet set, const std::string& classGuid, uint32_t index,
                                 DeviceInterfaceData* data) {
    if (set == nullptr || data == nullptr) {
        return Fail(kErrorInvalidHandle, false);
    }
    if (registry::FoldName(classGuid) != registry::FoldName(set->classGuid) || index >= set->interfaces.size()) {
        return Fail(kErrorNoMoreItems, false);
    }
    data->classGuid = classGuid;
    data->index = index;
    SetLastError(kErrorSuccess);
    return true;
}

bool SetupDiGetDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data, std::u16string* devicePath,
                                     DeviceInfoData* device) {
    if (set == nullptr || data.index >= set->interfaces.size()) {
        return Fail(kErrorInvalidParameter, false);
    }
    if (devicePath != nullptr) {
        *devicePath = Utf8ToUtf16(set->interfaces[data.index].interfacePath);
    }
    if (device != nullptr) {
        device->index = data.index;
    }
    SetLastError(kErrorSuccess);
    return true;
}

bool SetupDiGetDeviceRegistryProperty(DeviceInfoSet set, const DeviceInfoData& device, uint32_t property,
                                      uint8_t* buffer, uint32_t bufferSize, uint32_t* requiredSize) {
    if (set == nullptr || device.index >= set->interfaces.size()) {
        return Fail(kErrorInvalidParameter, false);
    }
    if (property != kSpdrpService) {
        return Fail(kErrorInvalidParameter, false);
    }
    const std::string& service = set->interfaces[device.index].service;
    if (service.empty()) {
        return Fail(kErrorInvalidData, false);
    }
    const std::vector<uint8_t> bytes = registry::EncodeString(Utf8ToUtf16(service));
    if (requiredSize != nullptr) {
        *requiredSize = static_cast<uint32_t>(bytes.size());
    }
    if (buffer == nullptr || bufferSize < bytes.size()) {
        return Fail(kErrorInsufficientBuffer, false);
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    SetLastError(kErrorSuccess);
    return true;
}

bool SetupDiOpenClassRegKeyEx(const std::string& classGuid, uint32_t flags, std::string* keyPath) {
    if (flags != kDiocrInterface || keyPath == nullptr || classGuid.empty()) {
        return Fail(kErrorInvalidParameter, false);
    }
    *keyPath = InterfaceClassKeyPath(classGuid);
    const uint32_t error = registry::KeyExists(registry::Root::LocalMachine, *keyPath);
    SetLastError(error);
    return error == kErrorSuccess;
}

void SetupDiDestroyDeviceInfoList(DeviceInfoSet set) {
    delete set;
}

std::string InterfaceClassKeyPath(const std::string& classGuid) {
    return "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + classGuid;
}

std::string InterfaceKeyName(const std::string& interfacePath) {
    return interfacePath.compare(0, 4, "\\\\?\\") == 0 ? "##?#" + interfacePath.substr(4) : interfacePath;
}

} // namespace setupapi
} // namespace platform
