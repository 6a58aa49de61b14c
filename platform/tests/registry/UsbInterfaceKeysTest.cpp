// The setup functions and registry keys of USB interfaces, answered from the device table.
#include "platform/Devices.h"
#include "platform/Registry.h"
#include "platform/SetupApi.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::registry;
using namespace platform::setupapi;

// Two interfaces go into the device table and are read back by two routes, the enumeration calls
// and the registry view, which have to agree.
TEST(UsbInterfaceKeysTest, SetupFunctionsAndKeysFollowTheTable) {
    kyvtest::TempMachineRoot root;
    const std::string hub = "\\\\?\\USB#VID_0F1A&PID_0001#H1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    const std::string printer = "\\\\?\\USB#VID_0F1A&PID_0002#KV1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    // Only the printer gets a device record, and it is marked not present; the hub's interface
    // names an instance id that has no record. The present-only enumeration further down depends
    // on both halves of this setup.
    devices::DeviceRecord device;
    device.instanceId = "USB\\VID_0F1A&PID_0002\\KV1";
    device.present = false;
    ASSERT_EQ(devices::SetDevice(device), 0u);
    ASSERT_EQ(devices::SetUsbInterface({hub, "USB\\VID_0F1A&PID_0001\\H1", "", "usbhub", "", "", "", 0}), 0u);
    ASSERT_EQ(devices::SetUsbInterface({printer, device.instanceId, "7&1&0", "usbprint",
                                        "USBPRINT\\KyvernOravin\\7&1&0&USB001", "Kyvern Oravin", "", 0x18}),
              0u);

    // The present flag alone does not ask for interfaces, so an interface class is refused with a
    // null set and an error code.
    EXPECT_EQ(SetupDiGetClassDevs(kGuidDevInterfaceUsbDevice, kDigcfPresent), nullptr);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    DeviceInfoSet set = SetupDiGetClassDevs(kGuidDevInterfaceUsbDevice, kDigcfDeviceInterface);
    ASSERT_NE(set, nullptr);
    DeviceInterfaceData data;
    std::vector<std::string> paths, services;
    for (uint32_t i = 0; SetupDiEnumDeviceInterfaces(set, kGuidDevInterfaceUsbDevice, i, &data); ++i) {
        std::u16string path;
        DeviceInfoData info;
        ASSERT_TRUE(SetupDiGetDeviceInterfaceDetail(set, data, &path, &info));
        paths.push_back(Utf16ToUtf8(path));
        uint32_t size = 0;
        // A null buffer of size 0 makes this call fail on purpose: it reports the byte count
        // needed, and the second call fills a buffer of that size.
        EXPECT_FALSE(SetupDiGetDeviceRegistryProperty(set, info, kSpdrpService, nullptr, 0, &size));
        EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
        std::vector<uint8_t> bytes(size);
        ASSERT_TRUE(SetupDiGetDeviceRegistryProperty(set, info, kSpdrpService, bytes.data(), size, &size));
        // The byte count includes the terminating UTF-16 zero: usbhub needs 7 units, or 14 bytes,
        // and 14 / 2 - 1 gives back its 6 characters.
        services.push_back(Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), size / 2 - 1)));
    }
    EXPECT_EQ(GetLastError(), kErrorNoMoreItems);
    EXPECT_EQ(paths, (std::vector<std::string>{hub, printer}));
    EXPECT_EQ(services, (std::vector<std::string>{"usbhub", "usbprint"}));
    SetupDiDestroyDeviceInfoList(set);
    // Present devices only: the printer's device is unplugged, the hub has no node.
    set = SetupDiGetClassDevs(kGuidDevInterfaceUsbDevice, kDigcfDeviceInterface | kDigcfPresent);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, kGuidDevInterfaceUsbDevice, 0, &data));
    SetupDiDestroyDeviceInfoList(set);

    std::string classKey;
    ASSERT_TRUE(SetupDiOpenClassRegKeyEx(kGuidDevInterfaceUsbDevice, kDiocrInterface, &classKey));
    std::vector<std::string> names;
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, classKey, &names), 0u);
    EXPECT_EQ(names,
              (std::vector<std::string>{"##?#USB#VID_0F1A&PID_0001#H1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                                        "##?#USB#VID_0F1A&PID_0002#KV1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"}));
    std::string text;
    EXPECT_EQ(GetString(Root::LocalMachine, classKey + "\\" + names[1], "DeviceInstance", &text), 0u);
    EXPECT_EQ(text, device.instanceId);
    EXPECT_EQ(
        GetString(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\" + device.instanceId, "ParentIdPrefix", &text),
        0u);
    EXPECT_EQ(text, "7&1&0");
    const std::string usbprint = "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT";
    // Lower case here against KyvernOravin in the table shows that key lookup ignores case. The
    // two names from before are replaced, not added to.
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, usbprint + "\\kyvernoravin", &names), 0u);
    EXPECT_EQ(names, std::vector<std::string>{"7&1&0&USB001"});
    EXPECT_EQ(GetString(Root::LocalMachine, usbprint + "\\KyvernOravin\\7&1&0&USB001", "DeviceDesc", &text), 0u);
    EXPECT_EQ(text, "Kyvern Oravin");
    // This value comes from the device table, so a write through the registry is refused.
    EXPECT_EQ(SetString(Root::LocalMachine, usbprint + "\\KyvernOravin\\7&1&0&USB001", "DeviceDesc", "x"),
              kErrorAccessDenied);
}
