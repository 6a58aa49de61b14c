// HKLM "SYSTEM\CurrentControlSet\Enum" answered from the device table.
#include "platform/Devices.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::registry;

// Fills the device table through devices::SetDevice and reads it back as registry keys, without
// writing a key itself. An instance id splits at its separators into three key levels below Enum,
// and the record's fields appear as values of the last level. The steps build on each other: empty
// table, two devices, key levels, values, a record with few fields, a refused write, and removal.
TEST(DeviceKeysTest, EnumKeysFollowTheDeviceTable) {
    kyvtest::TempMachineRoot root;
    const std::string enumPath = "SYSTEM\\CurrentControlSet\\Enum";
    std::vector<std::string> names;
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, enumPath, &names), 0u);
    EXPECT_TRUE(names.empty());

    devices::DeviceRecord printer;
    printer.instanceId = "USB\\VID_0F1A&PID_0002\\KV1";
    printer.hardwareId = "USB\\VID_0F1A&PID_0002&REV_0100";
    printer.containerId = "{5f0c2b1a-3d4e-4f60-8a7b-9c0d1e2f3a4b}";
    printer.configFlags = 0x40;
    ASSERT_EQ(devices::SetDevice(printer), 0u);
    devices::DeviceRecord second;
    second.instanceId = "USB\\VID_0F1A&PID_0002\\KV2";
    ASSERT_EQ(devices::SetDevice(second), 0u);

    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, enumPath, &names), 0u);
    // Both devices share the first two levels, so each of those is listed once and only the third
    // level has two entries.
    EXPECT_EQ(names, std::vector<std::string>{"USB"});
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, enumPath + "\\usb", &names), 0u);
    EXPECT_EQ(names, std::vector<std::string>{"VID_0F1A&PID_0002"});
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, enumPath + "\\USB\\VID_0F1A&PID_0002", &names), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"KV1", "KV2"}));

    // Lower case where the record has upper case, so the reads through this path also check that
    // case is ignored.
    const std::string key = enumPath + "\\usb\\vid_0f1a&pid_0002\\kv1";
    EXPECT_EQ(KeyExists(Root::LocalMachine, key), 0u);
    ASSERT_EQ(EnumValues(Root::LocalMachine, key, &names), 0u);
    // The container id and flags are plain fields of the record; the hardware id is one string
    // there but is read as a multi-string of one item.
    EXPECT_EQ(names, (std::vector<std::string>{"HardwareID", "ContainerID", "ConfigFlags"}));
    std::vector<std::string> hardwareIds;
    ASSERT_EQ(GetMultiString(Root::LocalMachine, key, "hardwareid", &hardwareIds), 0u);
    EXPECT_EQ(hardwareIds, std::vector<std::string>{printer.hardwareId});
    std::string container;
    ASSERT_EQ(GetString(Root::LocalMachine, key, "ContainerID", &container), 0u);
    EXPECT_EQ(container, printer.containerId);
    uint32_t flags = 0;
    ASSERT_EQ(GetDword(Root::LocalMachine, key, "ConfigFlags", &flags), 0u);
    EXPECT_EQ(flags, 0x40u);

    // A device without ids shows only its flags; absent keys and values are 2; the keys are not written here.
    const std::string bare = enumPath + "\\USB\\VID_0F1A&PID_0002\\KV2";
    ASSERT_EQ(EnumValues(Root::LocalMachine, bare, &names), 0u);
    EXPECT_EQ(names, std::vector<std::string>{"ConfigFlags"});
    EXPECT_EQ(GetString(Root::LocalMachine, bare, "ContainerID", &container), kErrorFileNotFound);
    EXPECT_EQ(KeyExists(Root::LocalMachine, enumPath + "\\USB\\VID_0F1A&PID_0003"), kErrorFileNotFound);
    // A device key has no keys below it, even where the device itself exists.
    EXPECT_EQ(KeyExists(Root::LocalMachine, enumPath + "\\USB\\VID_0F1A&PID_0002\\KV1\\Device Parameters"),
              kErrorFileNotFound);
    EXPECT_EQ(SetDword(Root::LocalMachine, key, "ConfigFlags", 1), kErrorAccessDenied);

    ASSERT_EQ(devices::RemoveDevice(printer.instanceId), 0u);
    // No key is deleted here: removing the record alone makes the key disappear.
    EXPECT_EQ(KeyExists(Root::LocalMachine, key), kErrorFileNotFound);
}
