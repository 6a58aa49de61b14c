// The device table: rows from a device tree laid out as Linux shows usblp printers, rows edited by
// administrators, the kyvdev command, and the spooler printers it makes of the devices.
#include "platform/Devices.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace platform::devices;

namespace {

// A device tree under a temporary folder: class/usbmisc/<node>/device leads to the USB interface folder, whose
// parent is the USB device with its attribute files.
class FakeDeviceTree {
public:
    FakeDeviceTree() : root_(kyvtest::MakeTempFolder("kyv-sys-")) {}
    ~FakeDeviceTree() { kyvtest::RemoveTree(root_); }
    const std::string& Root() const { return root_; }

    // attributes: file name -> content of the device folder; interfaceClass empty leaves the file out.
    void AddNode(const std::string& node, const std::string& device, const std::string& interfaceClass,
                 const std::vector<std::pair<std::string, std::string>>& attributes) {
        // Node lp0 with device 1-1 gives devices/usb1/1-1 for the attribute files and
        // devices/usb1/1-1/1-1:1.0 for the interface; a reader gets from the interface to the
        // attributes by going up one folder.
        const std::string deviceDir = root_ + "/devices/usb1/" + device;
        const std::string interfaceDir = deviceDir + "/" + device + ":1.0";
        MakeDirs(interfaceDir);
        for (const auto& attribute : attributes) {
            // The value ends in a newline, as in sysfs, so the reader has to strip it before it
            // checks digits or builds an id.
            Write(deviceDir + "/" + attribute.first, attribute.second + "\n");
        }
        if (!interfaceClass.empty()) {
            Write(interfaceDir + "/bInterfaceClass", interfaceClass + "\n");
        }
        const std::string classDir = root_ + "/class/usbmisc/" + node;
        MakeDirs(classDir);
        // The link holds the full path of the interface folder. Creating it fails when the node
        // still has one, so a node name can be used again only after RemoveNode.
        EXPECT_EQ(symlink(interfaceDir.c_str(), (classDir + "/device").c_str()), 0);
    }
    // Stands for pulling the plug: the node's entry under class/usbmisc goes, and with it the way
    // from the node to the device.
    void RemoveNode(const std::string& node) { kyvtest::RemoveTree(root_ + "/class/usbmisc/" + node); }

private:
    // Makes each parent in turn: for "/a/b" the loop tries "/" and "/a", and the call after it
    // makes "/a/b". Results are ignored because folders that exist already, such as those shared
    // by several nodes, make mkdir fail.
    static void MakeDirs(const std::string& path) {
        for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1)) {
            mkdir(path.substr(0, at).c_str(), 0755);
        }
        mkdir(path.c_str(), 0755);
    }
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    std::string root_;
};

// Compares the id exactly, case included, so it also checks the spelling the library returns. The
// pointer leads into the given vector and is good only as long as that vector lives unchanged;
// null means no such row.
const DeviceRecord* Find(const std::vector<DeviceRecord>& all, const std::string& instance) {
    for (const DeviceRecord& record : all) {
        if (record.instanceId == instance) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

TEST(DevicesTest, ReadsUsbPrintersOfTheDeviceTreeAndPassesOverWhatIsNotOne) {
    FakeDeviceTree tree;
    // Carries every attribute the ids can use. Vendor and product are written in lower case here
    // and expected in upper case; the serial holds a space and a backslash, which would not do
    // inside an instance id.
    tree.AddNode("lp0", "1-1", "07",
                 {{"idVendor", "0f1a"}, {"idProduct", "00a2"}, {"bcdDevice", "0103"}, {"serial", "KV 12\\34"}});
    // A missing class file does not rule a node out, while a class other than 07 does, as with
    // lp2.
    tree.AddNode("lp1", "1-2.3", "", {{"idVendor", "0F1A"}, {"idProduct", "00A3"}}); // no serial, no class file
    tree.AddNode("lp2", "1-4", "08", {{"idVendor", "0f1a"}, {"idProduct", "00a2"}}); // mass storage
    tree.AddNode("lp3", "1-5", "07", {{"idVendor", "0f1"}, {"idProduct", "00a2"}});  // vendor not 4 hex digits
    tree.AddNode("lpx", "1-6", "07", {{"idVendor", "0f1a"}, {"idProduct", "00a2"}}); // not a node name
    tree.AddNode("lp4", "1-7", "07", {{"idProduct", "00a2"}});                       // no vendor

    std::vector<DeviceRecord> found = ReadUsbPrinters(tree.Root());
    // Only lp0 and lp1 count; each of the other four nodes breaks one condition, and none of them
    // makes the whole read fail.
    ASSERT_EQ(found.size(), 2u);
    // The space and the backslash of the serial each became an underscore, so the id keeps exactly
    // three elements: bus, model and serial.
    const DeviceRecord* withSerial = Find(found, "USB\\VID_0F1A&PID_00A2\\KV_12_34");
    ASSERT_NE(withSerial, nullptr);
    EXPECT_EQ(withSerial->hardwareId, "USB\\VID_0F1A&PID_00A2&REV_0103");
    EXPECT_EQ(withSerial->deviceNode, "/dev/usb/lp0");
    EXPECT_TRUE(withSerial->present);
    // A GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(withSerial->containerId.size(), 38u);
    // Without a serial the last element is the place on the bus, 1-2.3, so such a device gets
    // another instance id when it moves to another socket.
    const DeviceRecord* byPlace = Find(found, "USB\\VID_0F1A&PID_00A3\\1-2.3");
    ASSERT_NE(byPlace, nullptr);
    // No bcdDevice file, hence no REV part in the hardware id.
    EXPECT_EQ(byPlace->hardwareId, "USB\\VID_0F1A&PID_00A3");
    EXPECT_NE(byPlace->containerId, withSerial->containerId);
    // The same device gives the same container id each time it is seen.
    EXPECT_EQ(Find(ReadUsbPrinters(tree.Root()), byPlace->instanceId)->containerId, byPlace->containerId);
    // A tree that does not exist gives an empty list, the same answer as a machine without
    // printers.
    EXPECT_TRUE(ReadUsbPrinters(tree.Root() + "/nothing-here").empty());
}

TEST(DevicesTest, RefreshFollowsTheTreeAndKeepsWhatAdministratorsSet) {
    kyvtest::TempMachineRoot root;
    FakeDeviceTree tree;
    tree.AddNode("lp0", "1-1", "07", {{"idVendor", "0f1a"}, {"idProduct", "00a2"}, {"serial", "A1"}});
    ASSERT_EQ(RefreshFromDeviceTree(tree.Root()), 0u);
    const std::string instance = "USB\\VID_0F1A&PID_00A2\\A1";
    DeviceRecord device;
    // The id is looked up without regard to case, and the row comes back in its stored spelling,
    // which the next check relies on.
    ASSERT_EQ(GetDevice("usb\\vid_0f1a&pid_00a2\\a1", &device), 0u);
    EXPECT_EQ(device.instanceId, instance);
    EXPECT_TRUE(device.present);
    EXPECT_EQ(device.deviceNode, "/dev/usb/lp0");

    // An administrator's flags stay across refreshes; a device only the administrator added is left alone.
    device.configFlags = 0x20;
    // Writes back the whole record just read, with only the flags changed, so the fields that came
    // from the tree stay as they were.
    ASSERT_EQ(SetDevice(device), 0u);
    DeviceRecord manual;
    // This id has no counterpart in the tree. A refresh that marked every row it did not find as
    // absent would clear its present flag, which the check after the unplugging would show.
    manual.instanceId = "USB\\VID_0F1A&PID_0001\\TEST";
    manual.present = true;
    manual.deviceNode = "/dev/pts/99";
    ASSERT_EQ(SetDevice(manual), 0u);
    ASSERT_EQ(RefreshFromDeviceTree(tree.Root()), 0u);
    ASSERT_EQ(GetDevice(instance, &device), 0u);
    EXPECT_EQ(device.configFlags, 0x20u);

    // Unplugged: the tree's device is no longer present, its row and flags remain.
    tree.RemoveNode("lp0");
    ASSERT_EQ(RefreshFromDeviceTree(tree.Root()), 0u);
    ASSERT_EQ(GetDevice(instance, &device), 0u);
    EXPECT_FALSE(device.present);
    EXPECT_EQ(device.configFlags, 0x20u);
    ASSERT_EQ(GetDevice(manual.instanceId, &manual), 0u);
    EXPECT_TRUE(manual.present);
    std::string node;
    // A known device that is not present gives its own error instead of a node path, so a caller
    // can tell unplugged from unknown.
    EXPECT_EQ(ResolveDeviceNode(instance, &node), kErrorDeviceNotConnected);
    EXPECT_EQ(ResolveDeviceNode("USB\\VID_0F1A&PID_0001\\TEST", &node), 0u);
    EXPECT_EQ(node, "/dev/pts/99");
    std::vector<DeviceRecord> all;
    ASSERT_EQ(EnumDevices(&all), 0u);
    // The row from the tree and the manual one: three refreshes have neither doubled nor dropped a
    // row.
    EXPECT_EQ(all.size(), 2u);
}

TEST(DevicesTest, EditsAreCheckedAndForAdministratorsOnly) {
    kyvtest::TempMachineRoot root;
    // Each row breaks one rule and leaves the other fields empty or valid; an empty container or
    // node is allowed, as the manual device of the previous test shows. In the long case the id
    // has 4 + 200 = 204 characters.
    struct Case {
        const char* what;
        std::string instance, container, node;
    } refused[] = {
        {"empty instance", "", "", ""},
        {"space in instance", "USB\\VID_0F1A PID\\1", "", ""},
        {"empty element", "USB\\\\1", "", ""},
        {"trailing separator", "USB\\1\\", "", ""},
        {"too long", "USB\\" + std::string(200, 'A'), "", ""},
        {"container not a GUID", "USB\\1", "{1234}", ""},
        {"relative node", "USB\\1", "", "dev/usb/lp0"},
    };
    for (const Case& c : refused) {
        DeviceRecord record;
        record.instanceId = c.instance;
        record.containerId = c.container;
        record.deviceNode = c.node;
        // The name of the case is printed on failure, since all rows share this one line.
        EXPECT_EQ(SetDevice(record), kErrorInvalidParameter) << c.what;
    }
    DeviceRecord record;
    record.instanceId = "USB\\VID_0F1A&PID_0002\\1";
    record.containerId = "{5f0c2b1a-3d4e-4f60-8a7b-9c0d1e2f3a4b}";
    ASSERT_EQ(SetDevice(record), 0u);
    // Differs from the stored id in the last element alone: the whole id has to match before a row
    // is removed.
    EXPECT_EQ(RemoveDevice("USB\\VID_0F1A&PID_0002\\2"), kErrorFileNotFound);

    // Set for this process, so it must be cleared before the removal that should succeed. The two
    // checks in between use EXPECT, which does not leave the test early with the variable still
    // set.
    setenv("KYVERN_AS_USER", "1", 1);
    EXPECT_EQ(SetDevice(record), kErrorAccessDenied);
    EXPECT_EQ(RemoveDevice(record.instanceId), kErrorAccessDenied);
    unsetenv("KYVERN_AS_USER");
    EXPECT_EQ(RemoveDevice(record.instanceId), 0u);
    // A device added again after its removal does not inherit the compatible ids it had.
    record.compatibleIds = {"USB\\Class_07"};
    // Stores the row with a compatible id, removes it and stores it without one. Ids left behind
    // by the removal would turn up in the final read.
    ASSERT_EQ(SetDevice(record), 0u);
    ASSERT_EQ(RemoveDevice(record.instanceId), 0u);
    record.compatibleIds.clear();
    ASSERT_EQ(SetDevice(record), 0u);
    ASSERT_EQ(GetDevice(record.instanceId, &record), 0u);
    EXPECT_TRUE(record.compatibleIds.empty());
}

TEST(DevicesTest, KyvdevListsSetsAndRemovesFromTheShell) {
    kyvtest::TempMachineRoot root;
    const std::string tool = kyvtest::BinDir() + "/kyvdev";
    const std::string instance = "USB\\VID_0F1A&PID_0002\\KV1";
    // The tool runs as a child process on the same temporary machine root, so the library calls
    // below read what it wrote. Its exit codes in this test: 0 for done, 1 for a request that was
    // refused or found nothing, 2 for arguments it does not understand.
    ASSERT_EQ(kyvtest::RunProgram(tool,
                                  {"set", instance, "hardware=USB\\VID_0F1A&PID_0002&REV_0100", "present=1",
                                   "flags=0x40", "node=/dev/usb/lp7"},
                                  10000),
              0);
    ASSERT_EQ(kyvtest::RunProgram(tool, {"set", instance, "present=0"}, 10000), 0); // other fields kept
    std::string out;
    ASSERT_EQ(kyvtest::RunProgram(tool, {"list"}, 10000, &out), 0);
    // One line per device with tabs between the columns; a field that was never set leaves its
    // column empty, hence the two tabs in a row. Present shows 0 from the second call, while flags
    // and node still come from the first.
    EXPECT_EQ(out, instance + "\tUSB\\VID_0F1A&PID_0002&REV_0100\t\t0\t0x40\t/dev/usb/lp7\n");
    EXPECT_EQ(kyvtest::RunProgram(tool, {"refresh"}, 10000), 0);
    // Compatible ids keep their order, show after the node and are read back by the library.
    ASSERT_EQ(kyvtest::RunProgram(tool, {"set", instance, "compatible=USB\\Class_07&SubClass_01,USB\\Class_07"}, 10000),
              0);
    ASSERT_EQ(kyvtest::RunProgram(tool, {"list"}, 10000, &out), 0);
    // The column of compatible ids appears only when there are some; the earlier listing ended
    // right after the node. The other columns also show that the refresh left this manual row
    // alone.
    EXPECT_EQ(out, instance + "\tUSB\\VID_0F1A&PID_0002&REV_0100\t\t0\t0x40\t/dev/usb/lp7"
                              "\tUSB\\Class_07&SubClass_01,USB\\Class_07\n");
    DeviceRecord device;
    ASSERT_EQ(GetDevice(instance, &device), 0u);
    EXPECT_EQ(device.compatibleIds, (std::vector<std::string>{"USB\\Class_07&SubClass_01", "USB\\Class_07"}));
    // An empty value clears the list; it does not store one empty id.
    ASSERT_EQ(kyvtest::RunProgram(tool, {"set", instance, "compatible="}, 10000), 0);
    ASSERT_EQ(GetDevice(instance, &device), 0u);
    EXPECT_TRUE(device.compatibleIds.empty());
    // Here the empty id stands between two others. It is refused with 1, like the malformed
    // instance id further down, and not with 2 like an unknown field.
    ASSERT_EQ(kyvtest::RunProgram(tool, {"set", instance, "compatible=A,,B"}, 10000), 1); // an empty id

    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", instance, "present=2"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", instance, "flags=-1"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", instance, "colour=red"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"set", "USB\\\\x"}, 10000), 1);
    // The variable is given to this child alone, so the next call runs as an administrator again.
    // That call returns 0, which shows the refused one removed nothing.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"remove", instance}, 10000, nullptr, {{"KYVERN_AS_USER", "1"}}), 1);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"remove", instance}, 10000), 0);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"remove", instance}, 10000), 1);
    ASSERT_EQ(kyvtest::RunProgram(tool, {"list"}, 10000, &out), 0);
    // An empty table prints nothing at all, not even a heading, and still counts as success.
    EXPECT_EQ(out, "");
}

TEST(DevicesTest, UsbInterfacesAreCheckedAndEditedFromTheShell) {
    kyvtest::TempMachineRoot root;
    const std::string tool = kyvtest::BinDir() + "/kyvdev";
    // The path names the device USB\VID_0F1A&PID_0002\KV1 with '#' in place of the backslashes,
    // followed by the GUID of the interface class.
    const std::string path = "\\\\?\\USB#VID_0F1A&PID_0002#KV1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    ASSERT_EQ(kyvtest::RunProgram(tool,
                                  {"usb-set", path, "instance=USB\\VID_0F1A&PID_0002\\KV1", "parent=7&1&0",
                                   "service=usbprint", "print=USBPRINT\\KyvernOravin\\7&1&0&USB001",
                                   "desc=Kyvern Oravin", "node=/dev/usb/lp0"},
                                  10000),
              0);
    ASSERT_EQ(kyvtest::RunProgram(tool, {"usb-set", path, "lpt=-1"}, 10000), 0); // other fields kept
    std::string out;
    ASSERT_EQ(kyvtest::RunProgram(tool, {"usb-list"}, 10000, &out), 0);
    // The columns are path, instance, parent, service, print, desc, node and lpt, in that order;
    // scripts that split the line at tabs depend on it.
    EXPECT_EQ(out, path + "\tUSB\\VID_0F1A&PID_0002\\KV1\t7&1&0\tusbprint\tUSBPRINT\\KyvernOravin\\7&1&0&USB001"
                          "\tKyvern Oravin\t/dev/usb/lp0\t-1\n");
    // The lpt field takes -1 but not 256; a value out of range is a usage error, like an unknown
    // field name.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"usb-set", path, "lpt=256"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"usb-set", path, "colour=red"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"usb-remove", path}, 10000, nullptr, {{"KYVERN_AS_USER", "1"}}), 1);

    UsbInterfaceRecord found;
    // The letters of the ids and of the GUID are all in the other case than when stored, and the
    // row is still found.
    ASSERT_EQ(FindUsbInterface("\\\\?\\usb#vid_0f1a&pid_0002#kv1#{A5DCBF10-6530-11D2-901F-00C04FB951ED}", &found), 0u);
    EXPECT_EQ(found.description, "Kyvern Oravin");
    // The records are filled by position, in the order of the usb-list columns, so a member
    // inserted in the middle would shift these values. The child instance "USBPRINT\" is refused
    // because nothing follows its separator.
    struct Case {
        const char* what;
        UsbInterfaceRecord record;
    } refused[] = {
        {"path without \\\\?\\", {"USB#1", "USB\\1", "", "", "", "", "", 0}},
        {"bad instance", {path, "USB\\\\1", "", "", "", "", "", 0}},
        {"bad child instance", {path, "USB\\1", "", "", "USBPRINT\\", "", "", 0}},
        {"relative node", {path, "USB\\1", "", "", "", "", "dev/usb/lp0", 0}},
        {"status out of range", {path, "USB\\1", "", "", "", "", "", -2}},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(SetUsbInterface(c.record), kErrorInvalidParameter) << c.what;
    }
    // Returns 0 only if the row is still there, so the refused removal above and the refused
    // records changed nothing about it.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"usb-remove", path}, 10000), 0);
    EXPECT_EQ(RemoveUsbInterface(path), kErrorFileNotFound);
}

namespace {

// The pointer leads into the vector passed in, so callers keep the list in a variable as long as
// they use the result; null means no printer of that name.
const spooler::PrinterRecord* FindPrinter(const std::vector<spooler::PrinterRecord>& all, const std::string& name) {
    for (const spooler::PrinterRecord& printer : all) {
        if (printer.name == name) {
            return &printer;
        }
    }
    return nullptr;
}

// A failed call is reported but does not stop the test; the caller then works with whatever list
// was filled in.
std::vector<spooler::PrinterRecord> Printers() {
    std::vector<spooler::PrinterRecord> all;
    EXPECT_EQ(spooler::EnumPrinterRecords(&all), 0u);
    return all;
}

} // namespace

// A USB printer of the suite plugged in becomes a spooler printer with the suite's driver and a USB port by
// itself; unplugged it is offline, not deleted; plugged in again (at another node) it is the same printer.
TEST(DevicesTest, APluggedInPrinterOfTheSuiteBecomesASpoolerPrinterAndStaysWhenUnplugged) {
    kyvtest::TempMachineRoot root;
    FakeDeviceTree tree;
    const std::string tool = kyvtest::BinDir() + "/kyvdev";
    const std::string driver = "Kyvern Duvo Card Printer";
    const std::string sys = "sys=" + tree.Root();
    // The hardware id is in lower case and has no revision, yet it must fit a device whose id is
    // USB\VID_0F1A&PID_0002&REV_0100: matching ignores case and works without the REV part.
    ASSERT_EQ(kyvtest::RunProgram(tool,
                                  {"driver-add", driver, "hardware=usb\\vid_0f1a&pid_0002", "manufacturer=Kyvern",
                                   "monitor=Kyvern Language Monitor", "filter=DriverBench", "filter-arg=-filter"},
                                  10000),
              0);
    spooler::DriverRecord record;
    ASSERT_EQ(spooler::GetDriverRecord(driver, &record), 0u);
    EXPECT_EQ(record.filter, "DriverBench");
    EXPECT_EQ(record.filterArguments, std::vector<std::string>{"-filter"});
    EXPECT_EQ(record.monitorName, "Kyvern Language Monitor");

    const std::vector<std::pair<std::string, std::string>> kv1 = {
        {"idVendor", "0f1a"}, {"idProduct", "0002"}, {"bcdDevice", "0100"}, {"serial", "KV1"}};
    tree.AddNode("lp0", "1-1", "07", kv1);
    // The product id is the same as the driver's but the vendor differs, so no driver fits. The
    // node is passed over without a line of output or an error.
    tree.AddNode("lp1", "1-2", "07", {{"idVendor", "04b8"}, {"idProduct", "0002"}, {"serial", "X"}}); // no driver
    std::string out;
    ASSERT_EQ(kyvtest::RunProgram(tool, {"plug", sys}, 10000, &out), 0);
    // The exact text is checked, so it also shows that lp1 produced nothing. The printer takes the
    // name of its driver and the port the first free number, 001.
    EXPECT_EQ(out, "printer \"" + driver + "\" on USB001 (USB\\VID_0F1A&PID_0002\\KV1): added with the driver \"" +
                       driver + "\"\n");
    std::vector<spooler::PrinterRecord> printers = Printers();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].name, driver);
    EXPECT_EQ(printers[0].driver, driver);
    EXPECT_EQ(printers[0].port, "USB001");
    EXPECT_NE(printers[0].attributes & spooler::kAttributeEnableBidi, 0u); // the centre supervises it
    EXPECT_EQ(printers[0].attributes & spooler::kAttributeWorkOffline, 0u);
    std::string monitor, address;
    ASSERT_EQ(spooler::ResolvePrinterPort(driver, &monitor, &address), 0u);
    EXPECT_EQ(monitor, spooler::kMonitorUsb);
    // The port is tied to the instance id and not to /dev/usb/lp0. This is what lets the printer
    // keep its port when the device returns at another node.
    EXPECT_EQ(address, "USB\\VID_0F1A&PID_0002\\KV1");
    // Another event with nothing changed leaves everything as it is.
    ASSERT_EQ(kyvtest::RunProgram(tool, {"plug", sys}, 10000, &out), 0);
    // Only changes are printed, so running plug for each event, needed or not, is harmless and
    // silent.
    EXPECT_EQ(out, "");
    EXPECT_EQ(Printers().size(), 1u);

    tree.RemoveNode("lp0");
    ASSERT_EQ(kyvtest::RunProgram(tool, {"plug", sys}, 10000, &out), 0);
    // Only the offline attribute changes: the printer and its port USB001 are kept for the return
    // of the device.
    EXPECT_EQ(out, "printer \"" + driver + "\" on USB001: offline\n");
    printers = Printers();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_NE(printers[0].attributes & spooler::kAttributeWorkOffline, 0u);

    // Back at another node and place, found by its serial number: the same printer, online again.
    tree.AddNode("lp3", "1-4", "07", kv1);
    ASSERT_EQ(kyvtest::RunProgram(tool, {"plug", sys}, 10000, &out), 0);
    // The id is built from vendor, product and serial, so lp3 at place 1-4 gives the same id as
    // lp0 at 1-1. The existing row and port are matched and no second printer is made.
    EXPECT_EQ(out, "printer \"" + driver + "\" on USB001: online\n");
    printers = Printers();
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].name, driver);
    EXPECT_EQ(printers[0].port, "USB001");
    EXPECT_EQ(printers[0].attributes & spooler::kAttributeWorkOffline, 0u);
    DeviceRecord device;
    ASSERT_EQ(GetDevice("USB\\VID_0F1A&PID_0002\\KV1", &device), 0u);
    // The row now leads to the new node, so resolving the unchanged port address ends up at lp3.
    EXPECT_EQ(device.deviceNode, "/dev/usb/lp3");

    // A second printer of the model: a port and a printer of its own.
    tree.AddNode("lp4", "1-5", "07", {{"idVendor", "0f1a"}, {"idProduct", "0002"}, {"serial", "KV2"}});
    ASSERT_EQ(kyvtest::RunProgram(tool, {"plug", sys}, 10000), 0);
    printers = Printers();
    ASSERT_EQ(printers.size(), 2u);
    // The plain driver name is taken by the first printer, so the second gets a suffix; the port
    // number moves on from 001 to 002. This device has no revision and fits the same driver.
    ASSERT_NE(FindPrinter(printers, driver + " (Copy 1)"), nullptr);
    EXPECT_EQ(FindPrinter(printers, driver + " (Copy 1)")->port, "USB002");

    // Only administrators make printers; the driver stays while printers use it.
    tree.AddNode("lp5", "1-6", "07", {{"idVendor", "0f1a"}, {"idProduct", "0002"}, {"serial", "KV3"}});
    // A third device is waiting in the tree, so the command has something to add; without it an
    // unchanged printer count would prove nothing.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"plug", sys}, 10000, nullptr, {{"KYVERN_AS_USER", "1"}}), 1);
    EXPECT_EQ(Printers().size(), 2u);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"driver-remove", driver}, 10000), 1);
    // The refused removal must leave the driver record in place, not only return an error.
    EXPECT_EQ(spooler::GetDriverRecord(driver, &record), 0u);
    // The argument lacks its '=', which makes it a usage error and not a tree to read.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"plug", "sys"}, 10000), 2);
    EXPECT_EQ(kyvtest::RunProgram(tool, {"driver-add", "D"}, 10000), 2); // no hardware id
}

// A network printer in one command, from its address or from what discovery printed; removed with its port.
TEST(DevicesTest, ANetworkPrinterIsAddedFromItsAddressOrADiscoveryLineAndRemoved) {
    kyvtest::TempMachineRoot root;
    const std::string tool = kyvtest::BinDir() + "/kyvdev";
    const std::string driver = "Kyvern Duvo Card Printer";
    // The address is well formed, so this is a failure with 1 and not a usage error with 2;
    // nothing is left behind that would disturb the count below.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"network-add", "127.0.0.1"}, 10000), 1); // no driver of the suite yet
    ASSERT_EQ(kyvtest::RunProgram(tool, {"driver-add", driver, "hardware=USB\\VID_0F1A&PID_0002"}, 10000), 0);

    // An empty printer name means that the command must add nothing, whatever its exit code; the
    // port and address are then not looked at.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string printer, port, address;
    };
    const std::vector<Case> cases = {
        {{"network-add", "127.0.0.1:9101"}, 0, driver, "IP_127.0.0.1_9101", "127.0.0.1:9101"},
        {{"network-add", "127.0.0.1:9101"}, 0, "", "", ""}, // there already: nothing added
        {{"network-add", "###> VERSION:2|PID:7|PN:Duvo|SN:12|HN:hn|IP:127.0.0.2|DHCP:1|OEM:5"},
         0,
         "Duvo 12",
         "IP_127.0.0.2",
         "127.0.0.2"},
        {{"network-add", "localhost", "name=Front desk", "driver=" + driver},
         0,
         "Front desk",
         "IP_localhost",
         "localhost"},
        {{"network-add", "127.0.0.3", "driver=Other"}, 1, "", "", ""},
        {{"network-add", "127.0.0.1;reboot"}, 2, "", "", ""},
        {{"network-add", "###> VERSION:2|PID:7|PN:Duvo"}, 2, "", "", ""}, // a line without address
        {{"network-add", "127.0.0.4", "colour=red"}, 2, "", "", ""},
    };
    // The number of printers expected after each case: 1, 1, 2, 3 and then 3 to the end. A refused
    // command that left a printer behind would break it at once.
    size_t count = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(kyvtest::RunProgram(tool, c.args, 10000), c.exitCode) << c.args[1];
        const std::vector<spooler::PrinterRecord> printers = Printers();
        count += c.printer.empty() ? 0 : 1;
        EXPECT_EQ(printers.size(), count) << c.args[1];
        if (!c.printer.empty()) {
            const spooler::PrinterRecord* printer = FindPrinter(printers, c.printer);
            ASSERT_NE(printer, nullptr) << c.printer;
            EXPECT_EQ(printer->port, c.port);
            EXPECT_EQ(printer->driver, driver);
            EXPECT_NE(printer->attributes & spooler::kAttributeEnableBidi, 0u);
            std::string monitor, address;
            // Goes from the printer's name through its port to the address, which keeps its colon
            // although the port name does not.
            ASSERT_EQ(spooler::ResolvePrinterPort(c.printer, &monitor, &address), 0u);
            EXPECT_EQ(monitor, spooler::kMonitorTcp);
            EXPECT_EQ(address, c.address);
        }
    }
    // Every printer that discovery printed, from its output piped in.
    std::string out;
    // The single quotes keep the shell from taking '|' and '>' as its own, and printf turns \n
    // into line ends. The "Searching..." line must be skipped. The exit code of a pipeline is that
    // of its last command, here the tool.
    ASSERT_EQ(kyvtest::RunProgram("/bin/sh",
                                  {"-c", "printf 'Searching...\\n###> VERSION:1|PID:7|PN:Duvo|SN:13|HN:a|IP:127.0.0.5|"
                                         "DHCP:0\\n###> VERSION:1|PID:7|PN:Duvo|SN:14|HN:b|IP:127.0.0.6|DHCP:0\\n' | " +
                                             tool + " network-add -"},
                                  10000, &out),
              0);
    // Looks for a part of the output only, so neither the order of the two printers nor the rest
    // of each line is fixed.
    EXPECT_NE(out.find("\"Duvo 13\" on IP_127.0.0.5"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Duvo 14\" on IP_127.0.0.6"), std::string::npos) << out;
    // Input without a single discovery line is a failure with 1, whereas an incomplete line given
    // as an argument is a usage error with 2.
    EXPECT_EQ(kyvtest::RunProgram("/bin/sh", {"-c", "echo nothing | " + tool + " network-add -"}, 10000), 1);

    ASSERT_EQ(kyvtest::RunProgram(tool, {"network-remove", "Duvo 12"}, 10000, &out), 0);
    // The port goes after the printer that used it, and each removal is reported on a line of its
    // own.
    EXPECT_EQ(out, "printer \"Duvo 12\": removed\nport IP_127.0.0.2: removed\n");
    spooler::PortRecord port;
    EXPECT_EQ(spooler::GetPortRecord("IP_127.0.0.2", &port), kErrorFileNotFound);
    // With the printer gone the name is unknown, so a repeated removal fails instead of passing
    // silently.
    EXPECT_EQ(kyvtest::RunProgram(tool, {"network-remove", "Duvo 12"}, 10000), 1);
}
