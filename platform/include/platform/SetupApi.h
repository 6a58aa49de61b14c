#pragma once
// The part of the designed platform's device setup functions that the suite's programs call, answered from
// the device table (platform/Devices.h):
// - interface sets: the interfaces of a class by index with their paths and devices, a device's service
//   name, and the registry key of the interface class (the only class known is that of USB devices);
// - device sets: every device of every class (kDigcfAllClasses), or an empty set that devices are opened
//   into by instance id; a device's instance id, hardware, compatible and container ids and configuration
//   flags; the class installer's DIF_REMOVE (the device leaves the table) and DIF_SELECTBESTCOMPATDRV
//   (against the models of the INF in the install parameters);
// - the configuration manager's status of a device node: a device that is not plugged in has none;
// - NEWDEV's InstallSelectedDriver: the selected driver's package becomes the driver of the selected device.
// Calls that fail return false or null and leave the reason in platform::GetLastError(). Thread-safe; a set
// serves one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace setupapi {

constexpr const char* kGuidDevInterfaceUsbDevice = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
constexpr uint32_t kDigcfPresent = 0x2;
constexpr uint32_t kDigcfAllClasses = 0x4;
constexpr uint32_t kDigcfDeviceInterface = 0x10;
constexpr uint32_t kSpdrpHardwareId = 0x1;
constexpr uint32_t kSpdrpCompatibleIds = 0x2;
constexpr uint32_t kSpdrpService = 0x4;
constexpr uint32_t kSpdrpConfigFlags = 0xA;
constexpr uint32_t kDiocrInterface = 0x2;
constexpr uint32_t kConfigFlagReinstall = 0x20;

// Class installer functions and their parameters.
constexpr uint32_t kDifRemove = 0x5;
constexpr uint32_t kDifSelectBestCompatDrv = 0x17;
constexpr uint32_t kDiRemoveDeviceGlobal = 0x1;
constexpr uint32_t kDiRemoveDeviceConfigSpecific = 0x2;
constexpr uint32_t kSpditCompatDriver = 0x2;

// Install parameter flags.
constexpr uint32_t kDiNeedRestart = 0x80;
constexpr uint32_t kDiNeedReboot = 0x100;
constexpr uint32_t kDiEnumSingleInf = 0x10000;
constexpr uint32_t kDiFlagsExAllowExcludedDrvs = 0x800;

// Results of the setup functions.
constexpr uint32_t kErrorNoDriverSelected = 0xE0000203;
constexpr uint32_t kErrorNoSuchDevinst = 0xE000020B;
constexpr uint32_t kErrorNoDeviceSelected = 0xE0000211;
constexpr uint32_t kErrorNoClassInstallParams = 0xE0000215;
constexpr uint32_t kErrorNoCompatDrivers = 0xE0000228;

// The configuration manager's results and node status.
constexpr uint32_t kCrSuccess = 0x0;
constexpr uint32_t kCrInvalidPointer = 0x3;
constexpr uint32_t kCrInvalidFlag = 0x4;
constexpr uint32_t kCrInvalidDevnode = 0x5;
constexpr uint32_t kCrNoSuchDevnode = 0xD;
constexpr uint32_t kDnDriverLoaded = 0x2;
constexpr uint32_t kDnStarted = 0x8;

struct DeviceInfoList;
using DeviceInfoSet = DeviceInfoList*;

struct DeviceInterfaceData {
    std::string classGuid;
    uint32_t index = 0;
};

struct DeviceInfoData {
    uint32_t index = 0;
    uint32_t devInst = 0; // the device's node handle for the configuration manager (device sets)
};

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

struct DevPropKey {
    Guid fmtid;
    uint32_t pid;
};

// The container id of a device, a GUID (property type kDevpropTypeGuid).
constexpr DevPropKey kDevpkeyDeviceContainerId = {
    {0x8C7ED206, 0x3F8A, 0x4827, {0xB3, 0xAB, 0xAE, 0x9E, 0x1F, 0xAE, 0xFC, 0x6C}}, 2};
constexpr uint32_t kDevpropTypeGuid = 0xD;

struct ClassInstallHeader {
    uint32_t cbSize = sizeof(ClassInstallHeader);
    uint32_t installFunction = 0;
};

struct RemoveDeviceParams {
    ClassInstallHeader header;
    uint32_t scope = kDiRemoveDeviceGlobal;
    uint32_t hwProfile = 0;
};

struct DevInstallParams {
    uint32_t flags = 0;
    uint32_t flagsEx = 0;
    std::string driverPath; // the INF searched with kDiEnumSingleInf; at most 259 characters
};

// A driver of the compatible-driver list: a model line of an INF that fits the device.
struct DriverInfoData {
    std::string description;  // the model's description
    std::string manufacturer; // the [Manufacturer] key
    std::string provider;     // [Version] "Provider"
    std::string driverVer;    // [Version] "DriverVer" ("07/25/2014,6.1.7600.16385")
    std::string infPath;
    std::string matchingId; // the id of the model that the device's ids matched
};

// With kDigcfDeviceInterface the interfaces of the class; with kDigcfAllClasses (the class is not looked at)
// the devices of the device table in its order, after a refresh from the device tree. Every one listed,
// plugged in or not, unless kDigcfPresent asks for present devices only. Null with kErrorInvalidParameter
// with neither flag.
DeviceInfoSet SetupDiGetClassDevs(const std::string& classGuid, uint32_t flags);
// An empty device set.
DeviceInfoSet SetupDiCreateDeviceInfoList();
// Adds the device of that instance id (compared without case) to a device set, or finds it there;
// kErrorNoSuchDevinst when the table has no such device.
bool SetupDiOpenDeviceInfo(DeviceInfoSet set, const std::string& instanceId, uint32_t flags, DeviceInfoData* device);
// The index-th device of a device set (from 0); false with kErrorNoMoreItems past the last one.
bool SetupDiEnumDeviceInfo(DeviceInfoSet set, uint32_t index, DeviceInfoData* device);
// The device's instance id, zero-terminated, into a buffer of bufferSize characters; the size it needs
// (terminator included) is reported also when the buffer is too small (false with kErrorInsufficientBuffer).
bool SetupDiGetDeviceInstanceId(DeviceInfoSet set, const DeviceInfoData& device, char16_t* buffer, uint32_t bufferSize,
                                uint32_t* requiredSize);
// The index-th interface of the class (from 0); false with kErrorNoMoreItems past the last one.
bool SetupDiEnumDeviceInterfaces(DeviceInfoSet set, const std::string& classGuid, uint32_t index,
                                 DeviceInterfaceData* data);
// The interface's device path ("\\?\USB#…") and its device.
bool SetupDiGetDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data, std::u16string* devicePath,
                                     DeviceInfoData* device);
// A registry property of the device as its stored bytes and its size, which is reported also when
// bufferSize is too small (then false with kErrorInsufficientBuffer). An interface's device knows
// kSpdrpService (UTF-16LE with terminator); a device of a device set kSpdrpHardwareId and kSpdrpCompatibleIds
// (UTF-16LE lists, each id zero-terminated, an empty one last) and kSpdrpConfigFlags (4 bytes). A property
// the device does not have gives kErrorInvalidData.
bool SetupDiGetDeviceRegistryProperty(DeviceInfoSet set, const DeviceInfoData& device, uint32_t property,
                                      uint8_t* buffer, uint32_t bufferSize, uint32_t* requiredSize);
// Writes kSpdrpConfigFlags (4 bytes) of a device of a device set: administrators only.
bool SetupDiSetDeviceRegistryProperty(DeviceInfoSet set, const DeviceInfoData& device, uint32_t property,
                                      const uint8_t* buffer, uint32_t bufferSize);
// A device property: kDevpkeyDeviceContainerId as 16 bytes of GUID; kErrorNotFound (1168) when the device
// has none or the key is another. Registered as "Setupapi.dll" "SetupDiGetDevicePropertyW".
bool SetupDiGetDevicePropertyW(DeviceInfoSet set, const DeviceInfoData* device, const DevPropKey* key,
                               uint32_t* propertyType, uint8_t* buffer, uint32_t bufferSize, uint32_t* requiredSize,
                               uint32_t flags);
using SetupDiGetDevicePropertyWFunction = decltype(&SetupDiGetDevicePropertyW);

// The class-install parameters for the next class-installer call on the device (params->installFunction
// names it; only kDifRemove takes parameters, of size sizeof(RemoveDeviceParams)).
bool SetupDiSetClassInstallParams(DeviceInfoSet set, const DeviceInfoData* device, const ClassInstallHeader* params,
                                  uint32_t size);
// kDifRemove: the device leaves the device table (administrators only; scope kDiRemoveDeviceGlobal, which is
// also what no parameters mean). kDifSelectBestCompatDrv: the best driver of the device's compatible-driver
// list becomes the selected one: one matching the hardware id before one matching it without its
// "&REV_..." part before one matching a compatible id (earlier ones first), then the later "DriverVer";
// kErrorNoCompatDrivers when the list is empty. Other functions: kErrorInvalidParameter.
bool SetupDiCallClassInstaller(uint32_t installFunction, DeviceInfoSet set, const DeviceInfoData* device);
bool SetupDiGetDeviceInstallParams(DeviceInfoSet set, const DeviceInfoData* device, DevInstallParams* params);
// kErrorInvalidParameter for a driver path of 260 characters or more.
bool SetupDiSetDeviceInstallParams(DeviceInfoSet set, const DeviceInfoData* device, const DevInstallParams& params);
// The compatible-driver list (kSpditCompatDriver) of the device: the model lines of the install
// parameters' INF (kDiEnumSingleInf) whose hardware or compatible ids equal, without case, one of the
// device's ids. An INF that cannot be read gives kErrorFileNotFound; without kDiEnumSingleInf the list is
// empty (no INF folder is searched).
bool SetupDiBuildDriverInfoList(DeviceInfoSet set, const DeviceInfoData* device, uint32_t driverType);
bool SetupDiGetSelectedDriver(DeviceInfoSet set, const DeviceInfoData* device, DriverInfoData* driver);
bool SetupDiSetSelectedDevice(DeviceInfoSet set, const DeviceInfoData& device);

// The configuration manager's status of the device node, after a refresh from the device tree:
// kCrNoSuchDevnode for a device that is not plugged in or no longer in the table; a present one is started
// with its driver loaded (kDnStarted | kDnDriverLoaded).
uint32_t CM_Get_DevNode_Status(uint32_t* status, uint32_t* problemNumber, uint32_t devInst, uint32_t flags);

// NEWDEV: installs the selected driver (its package, through the driver store) on the set's selected
// device; *reboot gets kDiNeedReboot when a restart must complete it (never, here). Registered as
// "newdev.dll" "InstallSelectedDriver".
bool InstallSelectedDriver(void* parentWindow, DeviceInfoSet set, const char16_t* reserved, bool backup,
                           uint32_t* reboot);
using InstallSelectedDriverFunction = decltype(&InstallSelectedDriver);
// The HKLM path of the interface class's key (kDiocrInterface); false with kErrorInvalidParameter otherwise.
bool SetupDiOpenClassRegKeyEx(const std::string& classGuid, uint32_t flags, std::string* keyPath);
void SetupDiDestroyDeviceInfoList(DeviceInfoSet set);

// "SYSTEM\CurrentControlSet\Control\DeviceClasses\" + the class.
std::string InterfaceClassKeyPath(const std::string& classGuid);
// An interface's key below the class key: its path with "##?#" in place of the leading "\\?\".
std::string InterfaceKeyName(const std::string& interfacePath);

} // namespace setupapi
} // namespace platform
