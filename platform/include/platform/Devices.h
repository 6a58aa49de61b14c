#pragma once
// The machine's device table in machine.db: the USB devices that the designed platform's device manager
// lists, with their hardware, compatible and container ids, whether they are plugged in, their configuration
// flags and the Linux device node that reaches them. Rows come from the Linux device tree (USB printer-class
// devices bound to usblp, /sys/class/usbmisc/lpN) and from the administration command `kyvdev`; the
// registry's HKLM "SYSTEM\CurrentControlSet\Enum" keys, `portmem`'s USB ports and the setup functions'
// device sets (platform/SetupApi.h) are answered from it.
// Results are platform error codes. Thread-safe (one database connection per thread).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace devices {

struct DeviceRecord {
    std::string instanceId;                 // "USB\VID_0F1A&PID_0002\SERIAL": the key, compared without case
    std::string hardwareId;                 // "USB\VID_0F1A&PID_0002&REV_0100"
    std::vector<std::string> compatibleIds; // "USB\Class_07&SubClass_01", most specific first
    std::string containerId;                // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" or empty
    bool present = false;                   // plugged in now
    uint32_t configFlags = 0;
    std::string deviceNode; // "/dev/usb/lp0", or empty when none is known
};

// Adds the device or replaces its fields. Administrators only (kErrorAccessDenied otherwise);
// kErrorInvalidParameter for an instance id that is empty, longer than 200 characters, holds other than
// printable ASCII without spaces or has an empty element; a container id that is not a braced GUID; a
// device node that is not an absolute path; an empty compatible id or one with control characters.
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

namespace platform {
namespace devices {

// The USB device interfaces that the designed platform's setup functions list (interface class of USB
// devices), each with what the registry shows of it: the device instance, the parent id prefix of its
// children, the service bound to it ("usbprint" for a printer-class device), the printer-class child's
// instance under "USBPRINT" (its last element holds the port name, "…&USB001") with its description, the
// node that reaches the printer (a character device, or a Unix socket taking one transfer a connection)
// and the LPT status byte that a status request returns (-1: the request fails).
struct UsbInterfaceRecord {
    std::string interfacePath;  // "\\?\USB#VID_0F1A&PID_0002#SERIAL#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"
    std::string instanceId;     // "USB\VID_0F1A&PID_0002\SERIAL"
    std::string parentIdPrefix; // "7&1a2b3c4d&0"
    std::string service;        // "usbprint"
    std::string printInstance;  // "USBPRINT\KyvernOravin\7&1a2b3c4d&0&USB001", or empty
    std::string description;    // "DeviceDesc" of the printer-class child
    std::string deviceNode;     // "/dev/usb/lp0" or a socket path, or empty
    int lptStatus = 0x18;
};

// Adds the interface or replaces its fields: administrators only (kErrorAccessDenied otherwise);
// kErrorInvalidParameter for a path that does not begin with "\\?\" or holds control characters, an instance
// or child instance that is not a valid instance id, a node that is not an absolute path, an LPT status out
// of -1..255.
uint32_t SetUsbInterface(const UsbInterfaceRecord& record);
// Administrators only; kErrorFileNotFound when the path is not in the table.
uint32_t RemoveUsbInterface(const std::string& interfacePath);
// Every interface, in the order they were added (the order the setup functions enumerate them).
uint32_t EnumUsbInterfaces(std::vector<UsbInterfaceRecord>* records);
// The interface whose path equals interfacePath without case; kErrorFileNotFound when none does.
uint32_t FindUsbInterface(const std::string& interfacePath, UsbInterfaceRecord* record);

} // namespace devices
} // namespace platform
