#pragma once
// The machine's driver store: driver packages (an INF and the files its [SourceDisksFiles] names) copied into
// <root>/data/DriverStore/<inf name>_<16 hex digits of the INF's SHA-1>/, and the drivers that the device table's
// devices use. Results are the designed platform's driver-install results: 0, 183 already in the store, 259
// every matching device already has a better driver, 0xE000020B no present device matches the INF,
// 0xE0000302 the package is not in the store, 2 a file is missing, 5 the caller is no administrator (changes
// only), 87 unknown flags, 0xE0000100 an INF without [Version] and Signature, 0xE0000003 an INF that cannot
// be read as one, 29 the store cannot be written.
//
// Thread safety: the state lives in machine.db and the store folder; each call stands alone.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {
namespace drivers {

// Flags of the operations.
constexpr uint32_t kPackageRepair = 0x1;
constexpr uint32_t kPackageSilent = 0x2;
constexpr uint32_t kPackageForce = 0x4;
constexpr uint32_t kPackageOnlyIfDevicePresent = 0x8;
constexpr uint32_t kPackageLegacy = 0x10;
constexpr uint32_t kPackageDeleteFiles = 0x20;

constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorNoMoreItems = 259;
constexpr uint32_t kErrorGeneralSyntax = 0xE0000003;
constexpr uint32_t kErrorWrongInfStyle = 0xE0000100;
constexpr uint32_t kErrorNoSuchDevinst = 0xE000020B;
constexpr uint32_t kErrorPackageNotInStore = 0xE0000302;

// Event types of the log.
constexpr uint32_t kLogSuccess = 0;
constexpr uint32_t kLogInfo = 1;
constexpr uint32_t kLogWarning = 2;
constexpr uint32_t kLogError = 3;

// Receives the steps of an operation as they happen (event type, error code or 0, description).
using DriverLog = std::function<void(uint32_t eventType, uint32_t error, const std::string& description)>;

// Copies the package into the store. 183 when it is there already.
uint32_t PreinstallDriverPackage(const std::string& infPath, uint32_t flags, const DriverLog& log = nullptr);

// Preinstalls the package and makes it the driver of every present device whose hardware id (also without
// its "&REV_..." part) is one of the INF's model ids, unless the device's driver is newer (date, then
// version of "DriverVer") and kPackageForce is not set. 0 when a device took it; 259 when every matching
// device kept its better driver; 0xE000020B when no present device matches (with
// kPackageOnlyIfDevicePresent nothing is preinstalled then). *needReboot: whether a restart must complete
// the change (never, here).
uint32_t InstallDriverPackage(const std::string& infPath, uint32_t flags, bool* needReboot,
                              const DriverLog& log = nullptr);

// Preinstalls the package and makes it the driver of that one device of the device table, whatever driver it
// had (the chosen driver of a device's setup). 0xE000020B when the table has no such device.
uint32_t InstallDriverPackageOnDevice(const std::string& infPath, const std::string& instanceId, bool* needReboot,
                                      const DriverLog& log = nullptr);

// Removes the package from the store and from the devices that use it.
uint32_t UninstallDriverPackage(const std::string& infPath, uint32_t flags, bool* needReboot,
                                const DriverLog& log = nullptr);

// The path of the package's INF inside the store.
uint32_t GetDriverPackagePath(const std::string& infPath, std::string* storeInfPath);

// The store folder (<root>/data/DriverStore).
std::string DriverStoreFolder();

// The package a device uses: its store name ("" when none) and its "DriverVer" text.
uint32_t GetDeviceDriver(const std::string& instanceId, std::string* storeName, std::string* driverVer);

} // namespace drivers
} // namespace platform
