#pragma once
// The machine's device table in machine.db: the USB devices that the designed platform's device manager
// lists, with their hardware and container ids, whether they are plugged in, their configuration flags and
// the Linux device node that reaches them. Rows come from the Linux device tree (USB printer-class devices
// bound to usblp, /sys/class/usbmisc/lpN) and from the administration command `kyvdev`; the registry's
// HKLM "SYSTEM\CurrentControlSet\Enum" keys and `portmem`'s USB ports are answered from it.
// Results are platform error codes. Thread-safe (one database connection per thread).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace devices {

struct DeviceRecord {
    std::string instanceId;  // "USB\VID_0F1A&PID_0002\SERIAL": the key, compared without case
    std::string hardwareId;  // "USB\VID_0F1A&PID_0002&REV_0100"
    std::string containerId; // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" or empty
    bool present = false;    // plugged in now
    uint32_t configFlags = 0;
    std::string deviceNode;  // "/dev/usb/lp0", or empty when none is known
};

// Adds the device or replaces its fields. Administrators only (kErrorAccessDenied otherwise);
// kErrorInvalidParameter for an instance id that is empty, longer than 200 characters, holds other than
// printable ASCII without spaces or has an empty element; a container id that is not a braced GUID; a
// device node that is not an absolute path.
uint32_t SetDevice(const DeviceRecord& record);
// Removes the device: administrators only; kErrorFileNotFound when it is not in the table.
uint32_t RemoveDevice(const std::string& instanceId);
// kErrorFileNotFound when the device is not in the table.
uint32_t GetDevice(const std::string& instanceId, DeviceRecord* record);
// Every device, ordered by instance id.
uint32_t EnumDevices(std::vector<DeviceRecord>* records);

// The USB printer-class devices of the Linux device tree mounted at sysRoot, as table rows (present, with
// their /dev/usb/lpN node). Entries that cannot be read whole are left out.
std::vector<DeviceRecord> ReadUsbPrinters(const std::string& sysRoot = "/sys");

// Brings the table in step with the device tree: the devices found are present with their nodes (their
// configuration flags kept), devices found earlier and gone now are no longer present. Rows that only the
// administration command made stay as they are. Writes only when something changed; any user may call it.
uint32_t RefreshFromDeviceTree(const std::string& sysRoot = "/sys");

// The device node of a present device, after a refresh from the device tree. kErrorDeviceNotConnected
// (1167) when the device is not in the table, not present or has no node.
uint32_t ResolveDeviceNode(const std::string& instanceId, std::string* node);

} // namespace devices
} // namespace platform
