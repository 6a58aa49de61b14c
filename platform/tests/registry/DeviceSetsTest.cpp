// Device sets of every class, the class installer's removal and driver choice, the configuration manager's
// node status and NEWDEV's driver install, answered from the device table.
#include "platform/Devices.h"
#include "platform/DriverStore.h"
#include "platform/MachineRoot.h"
#include "platform/SetupApi.h"
#include "platform/SystemFunctions.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::setupapi;

namespace {

// Fills the device table with AddDevice and drives it through the setup, configuration manager and
// NEWDEV calls, with a temporary machine root for each test. A set comes first, devices are
// enumerated or opened into it, and properties, removal and driver choice then work on the set and
// device together; the driver install takes its device and driver from what was selected in the
// set. InstanceId and MultiString turn the returned buffers into strings that can be compared.
// Effects are also checked behind the calls, in the device table or the driver store.
const char* const kContainer = "{8c7ed206-3f8a-4827-b3ab-ae9e1faefc6c}";

// ASSERT_EQ returns from this helper only, so a test whose device was refused still runs on; the
// instance id in the message tells which one it was.
void AddDevice(const std::string& instance, bool present, const std::string& hardware = "",
               const std::vector<std::string>& compatible = {}, const std::string& container = "") {
    devices::DeviceRecord device;
    device.instanceId = instance;
    device.hardwareId = hardware;
    device.compatibleIds = compatible;
    device.containerId = container;
    device.present = present;
    ASSERT_EQ(devices::SetDevice(device), 0u) << instance;
}

// Gives "?" when the call fails, so the comparison in the test fails with a readable value and the
// unfilled buffer is not read.
std::string InstanceId(DeviceInfoSet set, const DeviceInfoData& device) {
    char16_t buffer[201];
    uint32_t size = 0;
    return SetupDiGetDeviceInstanceId(set, device, buffer, 201, &size) ? Utf16ToUtf8(buffer) : "?";
}

// Reads a multi-string property as a list of UTF-8 strings. A failed read becomes a single item
// such as "error 13", which lets a test compare the error in the same way as a list.
std::vector<std::string> MultiString(DeviceInfoSet set, const DeviceInfoData& device, uint32_t property) {
    std::vector<uint8_t> bytes(512);
    uint32_t size = 0;
    if (!SetupDiGetDeviceRegistryProperty(set, device, property, bytes.data(), 512, &size)) {
        return {"error " + std::to_string(GetLastError())};
    }
    std::vector<std::string> ids;
    std::u16string id;
    // Two bytes make one UTF-16 unit. The test i + 1 < size keeps the second byte within the size
    // the call reported, so an odd last byte is ignored.
    for (uint32_t i = 0; i + 1 < size; i += 2) {
        // The low byte comes first: 0x55 0x00 gives 0x0055, the letter U.
        const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0) {
            // A zero unit ends an item, and a zero unit with no item before it ends the list. The
            // units a, b, 0, c, 0, 0 give "ab", then "c", then stop. An item is added only at its
            // zero unit.
            if (id.empty()) {
                break;
            }
            ids.push_back(Utf16ToUtf8(id));
            id.clear();
        } else {
            id.push_back(c);
        }
    }
    return ids;
}

} // namespace

TEST(DeviceSetsTest, EveryClassSetListsTheTableWithItsIds) {
    kyvtest::TempMachineRoot root;
    AddDevice("USB\\VID_0F1A&PID_0002\\KV1", true, "USB\\VID_0F1A&PID_0002&REV_0100",
              {"USB\\Class_07&SubClass_01", "USB\\Class_07"}, kContainer);
    AddDevice("USBPRINT\\KyvernOravin\\7&1&0&USB001", false, "USBPRINT\\KyvernOravin");

    // An empty class without kDigcfAllClasses names nothing to list, so there is no set at all
    // rather than an empty one.
    EXPECT_EQ(SetupDiGetClassDevs("", kDigcfPresent), nullptr);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    DeviceInfoSet all = SetupDiGetClassDevs("", kDigcfAllClasses);
    ASSERT_NE(all, nullptr);
    std::vector<std::string> listed;
    DeviceInfoData device;
    for (uint32_t i = 0; SetupDiEnumDeviceInfo(all, i, &device); ++i) {
        listed.push_back(InstanceId(all, device));
    }
    // The loop ends on any failure; only this error shows that it ended because the table was
    // exhausted. It must be read before another call can change it.
    EXPECT_EQ(GetLastError(), kErrorNoMoreItems);
    EXPECT_EQ(listed,
              (std::vector<std::string>{"USB\\VID_0F1A&PID_0002\\KV1", "USBPRINT\\KyvernOravin\\7&1&0&USB001"}));

    // The loop moved device on to later entries, so entry 0 is fetched again for the checks below.
    ASSERT_TRUE(SetupDiEnumDeviceInfo(all, 0, &device));
    // The instance id does not fit: the size it needs is told.
    char16_t small[4];
    uint32_t needed = 0;
    EXPECT_FALSE(SetupDiGetDeviceInstanceId(all, device, small, 4, &needed));
    EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
    // The size counts the terminator: the id has 25 characters and needs 26 units, against the 4
    // offered.
    EXPECT_EQ(needed, std::string("USB\\VID_0F1A&PID_0002\\KV1").size() + 1);
    EXPECT_EQ(MultiString(all, device, kSpdrpHardwareId), std::vector<std::string>{"USB\\VID_0F1A&PID_0002&REV_0100"});
    EXPECT_EQ(MultiString(all, device, kSpdrpCompatibleIds),
              (std::vector<std::string>{"USB\\Class_07&SubClass_01", "USB\\Class_07"}));

    // The container id through the property reader looked up in the setup library, as a GUID.
    const auto getProperty =
        LookupSystemFunctionAs<SetupDiGetDevicePropertyWFunction>("Setupapi.dll", "SetupDiGetDevicePropertyW");
    ASSERT_NE(getProperty, nullptr);
    uint32_t type = 0;
    Guid guid = {};
    uint32_t size = 0;
    ASSERT_TRUE(getProperty(all, &device, &kDevpkeyDeviceContainerId, &type, reinterpret_cast<uint8_t*>(&guid),
                            sizeof guid, &size, 0));
    EXPECT_EQ(type, kDevpropTypeGuid);
    // 4 + 2 + 2 + 8 bytes, the fields of a GUID.
    EXPECT_EQ(size, 16u);
    // The fields follow the groups of kContainer: data1 is 8c7ed206, data3 is the third group
    // 4827, and data4 holds the last two groups byte by byte, so its last element is 6c.
    EXPECT_EQ(guid.data1, 0x8C7ED206u);
    EXPECT_EQ(guid.data3, 0x4827u);
    EXPECT_EQ(guid.data4[7], 0x6C);

    ASSERT_TRUE(SetupDiEnumDeviceInfo(all, 1, &device));
    EXPECT_FALSE(getProperty(all, &device, &kDevpkeyDeviceContainerId, &type, reinterpret_cast<uint8_t*>(&guid),
                             sizeof guid, &size, 0));
    // The second device was added without a container id. The property reader says kErrorNotFound
    // for that, while the registry property call below answers a missing list with error 13.
    EXPECT_EQ(GetLastError(), kErrorNotFound);
    EXPECT_EQ(MultiString(all, device, kSpdrpCompatibleIds), std::vector<std::string>{"error 13"});

    // Configuration flags are read and written through the set; a user may not write them.
    const uint32_t flags = kConfigFlagReinstall;
    ASSERT_TRUE(SetupDiSetDeviceRegistryProperty(all, device, kSpdrpConfigFlags,
                                                 reinterpret_cast<const uint8_t*>(&flags), sizeof flags));
    devices::DeviceRecord record;
    // Read from the table and not through the set, to show that the write went through to the
    // record and left its hardware id alone.
    ASSERT_EQ(devices::GetDevice("USBPRINT\\KyvernOravin\\7&1&0&USB001", &record), 0u);
    EXPECT_EQ(record.configFlags, 0x20u);
    EXPECT_EQ(record.hardwareId, "USBPRINT\\KyvernOravin");
    uint32_t read = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryProperty(all, device, kSpdrpConfigFlags, reinterpret_cast<uint8_t*>(&read),
                                                 sizeof read, &size));
    EXPECT_EQ(read, 0x20u);
    // Makes this process count as an ordinary user. Only EXPECT checks stand before unsetenv: a
    // failing ASSERT would leave the test with the variable still set, and later tests in the
    // process would be refused their writes.
    setenv("KYVERN_AS_USER", "1", 1);
    EXPECT_FALSE(SetupDiSetDeviceRegistryProperty(all, device, kSpdrpConfigFlags,
                                                  reinterpret_cast<const uint8_t*>(&flags), sizeof flags));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    unsetenv("KYVERN_AS_USER");
    SetupDiDestroyDeviceInfoList(all);

    DeviceInfoSet present = SetupDiGetClassDevs("", kDigcfAllClasses | kDigcfPresent);
    ASSERT_NE(present, nullptr);
    EXPECT_TRUE(SetupDiEnumDeviceInfo(present, 0, &device));
    // The second device was added with present = false, so the set filtered by kDigcfPresent ends
    // after one entry.
    EXPECT_FALSE(SetupDiEnumDeviceInfo(present, 1, &device));
    SetupDiDestroyDeviceInfoList(present);
}

// Opens one present and one absent device into an empty set, compares their node status, then
// removes the absent one through the class installer. The removal is tried with the wrong scope
// and without rights first; each refusal must leave the device in place for the next attempt.
TEST(DeviceSetsTest, RemovalAndNodeStatus) {
    kyvtest::TempMachineRoot root;
    AddDevice("USB\\VID_0F1A&PID_0002\\KV1", true);
    AddDevice("USB\\VID_0F1A&PID_0002\\KV2", false);
    DeviceInfoSet set = SetupDiCreateDeviceInfoList();
    DeviceInfoData plugged;
    DeviceInfoData unplugged;
    EXPECT_FALSE(SetupDiOpenDeviceInfo(set, "USB\\VID_0F1A&PID_0002\\NONE", 0, &plugged));
    EXPECT_EQ(GetLastError(), kErrorNoSuchDevinst);
    ASSERT_TRUE(SetupDiOpenDeviceInfo(set, "usb\\vid_0f1a&pid_0002\\kv1", 0, &plugged));
    ASSERT_TRUE(SetupDiOpenDeviceInfo(set, "USB\\VID_0F1A&PID_0002\\KV2", 0, &unplugged));
    // Opened in lower case, the device still reports the spelling of the table.
    EXPECT_EQ(InstanceId(set, plugged), "USB\\VID_0F1A&PID_0002\\KV1");

    uint32_t status = 0;
    uint32_t problem = 0;
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, plugged.devInst, 0), kCrSuccess);
    // Masked, because the status may carry other bits besides kDnStarted.
    EXPECT_EQ(status & kDnStarted, kDnStarted);
    // A device that is not present can be opened into a set, but it has no node to ask about.
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, unplugged.devInst, 0), kCrNoSuchDevnode);
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, 0, 0), kCrInvalidDevnode);
    EXPECT_EQ(CM_Get_DevNode_Status(nullptr, &problem, plugged.devInst, 0), kCrInvalidPointer);

    // DIF_REMOVE with global scope: the device leaves the table; a user may not; another scope is refused.
    RemoveDeviceParams params;
    params.header.installFunction = kDifRemove;
    params.scope = kDiRemoveDeviceConfigSpecific;
    // The unsupported scope is accepted here; the refusal comes only when the installer is called.
    ASSERT_TRUE(SetupDiSetClassInstallParams(set, &unplugged, &params.header, sizeof params));
    EXPECT_FALSE(SetupDiCallClassInstaller(kDifRemove, set, &unplugged));
    params.scope = kDiRemoveDeviceGlobal;
    // The parameters are handed over again after the scope changed, since the installer works from
    // what was set for the device and not from this variable.
    ASSERT_TRUE(SetupDiSetClassInstallParams(set, &unplugged, &params.header, sizeof params));
    setenv("KYVERN_AS_USER", "1", 1);
    EXPECT_FALSE(SetupDiCallClassInstaller(kDifRemove, set, &unplugged));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    unsetenv("KYVERN_AS_USER");
    // No parameters are set again after the refusal: the earlier ones must still hold, and only
    // the rights have changed.
    ASSERT_TRUE(SetupDiCallClassInstaller(kDifRemove, set, &unplugged));
    devices::DeviceRecord record;
    EXPECT_EQ(devices::GetDevice("USB\\VID_0F1A&PID_0002\\KV2", &record), kErrorFileNotFound);
    EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, unplugged.devInst, 0), kCrNoSuchDevnode);
    // The set still holds the device opened earlier, but the record behind it is gone, so a second
    // removal finds no device.
    EXPECT_FALSE(SetupDiCallClassInstaller(kDifRemove, set, &unplugged));
    EXPECT_EQ(GetLastError(), kErrorNoSuchDevinst);
    EXPECT_FALSE(SetupDiCallClassInstaller(0x1234, set, &plugged));
    SetupDiDestroyDeviceInfoList(set);
}

// Walks the whole driver choice for a device: select it, point the search at one INF, build the
// list, pick the best match, install. Of three devices one fits the INF by hardware and compatible
// id, one by hardware id alone and one not at all; only the selected one may end up with the
// driver.
TEST(DeviceSetsTest, BestCompatibleDriverAndItsInstallOnTheSelectedDeviceOnly) {
    kyvtest::TempMachineRoot root;
    const std::string inf = root.Path() + "/oravin.inf";
    // The generic model leaves the hardware id field empty and gives USBPRINT\KyvernAny as a
    // compatible id, while the other model gives a hardware id. Generic stands first, so choosing
    // simply the first match would give the wrong description.
    std::ofstream(inf) << "[Version]\r\nSignature=\"$Windows NT$\"\r\nProvider=Kyvern\r\n"
                          "DriverVer=07/25/2014,6.1.7600.16385\r\n[Manufacturer]\r\nKyvern=Models,NTamd64\r\n"
                          "[Models.NTamd64]\r\n\"Kyvern Generic\"=Generic,,USBPRINT\\KyvernAny\r\n"
                          "\"Kyvern Oravin\"=Oravin,USBPRINT\\KyvernOravin\r\n";
    AddDevice("USBPRINT\\KyvernOravin\\1&USB001", true, "USBPRINT\\KyvernOravin&REV_0100", {"USBPRINT\\KyvernAny"});
    AddDevice("USBPRINT\\KyvernOravin\\2&USB002", true, "USBPRINT\\KyvernOravin");
    AddDevice("USBPRINT\\OtherMaker\\3&USB003", true, "USBPRINT\\OtherMaker");

    struct Case {
        const char* instance;
        bool found;
        const char* description;
    } cases[] = {
        {"USBPRINT\\KyvernOravin\\1&USB001", true, "Kyvern Oravin"}, // hardware id without revision beats compatible
        {"USBPRINT\\OtherMaker\\3&USB003", false, ""},
    };
    for (const Case& c : cases) {
        DeviceInfoSet set = SetupDiCreateDeviceInfoList();
        DeviceInfoData device;
        ASSERT_TRUE(SetupDiOpenDeviceInfo(set, c.instance, 0, &device));
        // The install call further down gets no device argument and depends on this selection.
        ASSERT_TRUE(SetupDiSetSelectedDevice(set, device));
        DevInstallParams params;
        ASSERT_TRUE(SetupDiGetDeviceInstallParams(set, &device, &params));
        // Limits the search to the one INF file named in driverPath.
        params.flags |= kDiEnumSingleInf;
        // One slash and 259 letters make 260 characters, which leaves no room for the terminator
        // within the 260 of MAX_PATH. The refused path is then replaced by the real one.
        params.driverPath = "/" + std::string(259, 'i');
        EXPECT_FALSE(SetupDiSetDeviceInstallParams(set, &device, params));
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
        params.driverPath = inf;
        ASSERT_TRUE(SetupDiSetDeviceInstallParams(set, &device, params));
        ASSERT_TRUE(SetupDiBuildDriverInfoList(set, &device, kSpditCompatDriver));
        DriverInfoData driver;
        // Building the list selects nothing by itself; a driver counts as selected only after
        // kDifSelectBestCompatDrv succeeded.
        EXPECT_FALSE(SetupDiGetSelectedDriver(set, &device, &driver));
        EXPECT_EQ(GetLastError(), kErrorNoDriverSelected);
        EXPECT_EQ(SetupDiCallClassInstaller(kDifSelectBestCompatDrv, set, &device), c.found) << c.instance;
        if (!c.found) {
            EXPECT_EQ(GetLastError(), kErrorNoCompatDrivers);
            SetupDiDestroyDeviceInfoList(set);
            continue;
        }
        ASSERT_TRUE(SetupDiGetSelectedDriver(set, &device, &driver));
        EXPECT_EQ(driver.description, c.description);
        EXPECT_EQ(driver.provider, "Kyvern");
        EXPECT_EQ(driver.driverVer, "07/25/2014,6.1.7600.16385");

        const auto install = LookupSystemFunctionAs<InstallSelectedDriverFunction>(SystemFolder() + "/NEWDEV.DLL",
                                                                                   "InstallSelectedDriver");
        ASSERT_NE(install, nullptr);
        // Starts at 1, so the 0 expected afterwards shows that the call wrote the answer.
        uint32_t reboot = 1;
        ASSERT_TRUE(install(nullptr, set, nullptr, true, &reboot));
        EXPECT_EQ(reboot, 0u);
        SetupDiDestroyDeviceInfoList(set);
    }
    // Only the selected device took the package, not the other present one it fits.
    std::string storeName;
    std::string driverVer;
    ASSERT_EQ(drivers::GetDeviceDriver("USBPRINT\\KyvernOravin\\1&USB001", &storeName, &driverVer), 0u);
    // Only the start of the store name is compared: it is built from the INF's base name, and the
    // rest is not fixed here.
    EXPECT_EQ(storeName.compare(0, 7, "oravin_"), 0);
    // This device is present and its hardware id is in the INF, so an install that went by
    // hardware id would have reached it too.
    EXPECT_EQ(drivers::GetDeviceDriver("USBPRINT\\KyvernOravin\\2&USB002", &storeName, &driverVer), kErrorFileNotFound);

    // Without a selected driver nothing is installed.
    DeviceInfoSet set = SetupDiCreateDeviceInfoList();
    DeviceInfoData device;
    ASSERT_TRUE(SetupDiOpenDeviceInfo(set, "USBPRINT\\KyvernOravin\\2&USB002", 0, &device));
    uint32_t reboot = 0;
    EXPECT_FALSE(InstallSelectedDriver(nullptr, set, nullptr, true, &reboot));
    // The device is asked for before the driver: with neither selected the error names the device,
    // and once the device is selected the same call names the driver.
    EXPECT_EQ(GetLastError(), kErrorNoDeviceSelected);
    ASSERT_TRUE(SetupDiSetSelectedDevice(set, device));
    EXPECT_FALSE(InstallSelectedDriver(nullptr, set, nullptr, true, &reboot));
    EXPECT_EQ(GetLastError(), kErrorNoDriverSelected);
    SetupDiDestroyDeviceInfoList(set);
}
