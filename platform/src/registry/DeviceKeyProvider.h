#pragma once
// HKLM "SYSTEM\CurrentControlSet\Enum": one key per device of the device table, its instance id the key's
// path ("USB\VID_0F1A&PID_0002\SERIAL"), answered from the table. Values: "HardwareID" (multi-string),
// "ContainerID" (when the device has one), "ConfigFlags" (DWORD), "ParentIdPrefix" (when a USB
// interface of the device gives one). Read only: the administration command
// `kyvdev` edits the table.
#include "platform/IRegistryKeyProvider.h"

namespace platform {
namespace registry {

constexpr const char* kDeviceEnumRegistryPath = "SYSTEM\\CurrentControlSet\\Enum";

class DeviceKeyProvider : public IRegistryKeyProvider {
public:
    uint32_t KeyExists(const std::string& path) override;
    uint32_t EnumSubKeys(const std::string& path, std::vector<std::string>* names) override;
    uint32_t EnumValues(const std::string& path, std::vector<std::string>* names) override;
    uint32_t GetValue(const std::string& path, const std::string& name, ValueType* type,
                      std::vector<uint8_t>* data) override;
};

} // namespace registry
} // namespace platform
