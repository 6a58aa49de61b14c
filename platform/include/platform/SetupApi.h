#pragma once
// The part of the designed platform's device setup functions that finds USB devices by interface class:
// a device set of a class's interfaces, its interfaces by index with their paths and devices, a device's
// service name, and the registry key of the interface class. Answered from the USB interface table of the
// device table (platform/Devices.h); the only class known is that of USB devices. Calls that fail return
// false or null and leave the reason in platform::GetLastError(). Thread-safe; a set serves one thread at a
// time.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace setupapi {

constexpr const char* kGuidDevInterfaceUsbDevice = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
constexpr uint32_t kDigcfPresent = 0x2;
constexpr uint32_t kDigcfDeviceInterface = 0x10;
constexpr uint32_t kSpdrpService = 0x4;
constexpr uint32_t kDiocrInterface = 0x2;

struct DeviceInfoList;
using DeviceInfoSet = DeviceInfoList*;

struct DeviceInterfaceData {
    std::string classGuid;
    uint32_t index = 0;
};

struct DeviceInfoData {
    uint32_t index = 0;
};

// The interfaces of the class (every one listed, plugged in or not, unless kDigcfPresent asks for present
// devices only). Null with kErrorInvalidParameter without kDigcfDeviceInterface.
DeviceInfoSet SetupDiGetClassDevs(const std::string& classGuid, uint32_t flags);
// The index-th interface of the class (from 0); false with kErrorNoMoreItems past the last one.
bool SetupDiEnumDeviceInterfaces(DeviceInfoSet set, const std::string& classGuid, uint32_t index,
                                 DeviceInterfaceData* data);
// The interface's device path ("\\?\USB#…") and its device.
bool SetupDiGetDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data, std::u16string* devicePath,
                                     DeviceInfoData* device);
// A registry property of the device as its stored bytes (UTF-16LE with terminator) and its size, which is
// reported also when bufferSize is too small (then false with kErrorInsufficientBuffer). Only kSpdrpService
// is known; a device without a service gives kErrorInvalidData.
bool SetupDiGetDeviceRegistryProperty(DeviceInfoSet set, const DeviceInfoData& device, uint32_t property,
                                      uint8_t* buffer, uint32_t bufferSize, uint32_t* requiredSize);
// The HKLM path of the interface class's key (kDiocrInterface); false with kErrorInvalidParameter otherwise.
bool SetupDiOpenClassRegKeyEx(const std::string& classGuid, uint32_t flags, std::string* keyPath);
void SetupDiDestroyDeviceInfoList(DeviceInfoSet set);

// "SYSTEM\CurrentControlSet\Control\DeviceClasses\" + the class.
std::string InterfaceClassKeyPath(const std::string& classGuid);
// An interface's key below the class key: its path with "##?#" in place of the leading "\\?\".
std::string InterfaceKeyName(const std::string& interfacePath);

} // namespace setupapi
} // namespace platform
