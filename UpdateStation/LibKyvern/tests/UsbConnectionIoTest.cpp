// The USB transport: the device path found from the machine's USB interfaces and their registry keys, the
// transfers on the emulator's USB node and on a character node (a pseudo-terminal standing in for a printer
// that is silent or gives no LPT status), and the handle utilities' results.
#include "EmulatedPrinter.h"
#include "LogSettings.h"
#include "../../KyvCore/src/Text.h"
#include "TempMachineRoot.h"
#include "private/KyvUsbConnectionIo.h"
#include "private/windows/WinApiUtils.h"
#include "private/windows/getUsbPath.h"

#include "platform/Devices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace {

namespace dev = platform::devices;

// getUsbPath gets this GUID in upper case, while the three device paths below end in the same GUID
// in lower case.
const char kClass[] = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
const char kHubPath[] = "\\\\?\\USB#VID_0F1A&PID_0001#HUB1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const char kPrinter1Path[] = "\\\\?\\USB#VID_0F1A&PID_0002#KV1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const char kPrinter2Path[] = "\\\\?\\USB#VID_0F1A&PID_0002#KV2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// A file that cannot be opened gives an empty string, so a log that has no line yet counts as size
// 0.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A USB device with its interface, as the device manager shows a plugged-in printer (or another device).
void AddInterface(const std::string& path, const std::string& serial, const std::string& service,
                  const std::string& port, const std::string& description, const std::string& node, int lpt = 0x18) {
    dev::DeviceRecord device;
    // The serial links the records: KV1 gives the instance USB\VID_0F1A&PID_0002\KV1, which the
    // path search is expected to log beside the interface path.
    device.instanceId = "USB\\VID_0F1A&PID_0002\\" + serial;
    device.present = true;
    // ASSERT_EQ leaves only this helper on a failure. The calling SetUp or test runs on, with the
    // failure recorded.
    ASSERT_EQ(dev::SetDevice(device), 0u);
    dev::UsbInterfaceRecord usb;
    usb.interfacePath = path;
    usb.instanceId = device.instanceId;
    // The prefix and the print instance must agree for a port to be found: serial KV1 on USB001
    // gives the prefix 7&KV1&0 and a print instance ending in 7&KV1&0&USB001.
    usb.parentIdPrefix = "7&" + serial + "&0";
    usb.service = service;
    // The hub is added with an empty port and so keeps the record's default print instance.
    if (!port.empty()) {
        usb.printInstance = "USBPRINT\\KyvernOravin\\7&" + serial + "&0&" + port;
    }
    usb.description = description;
    usb.deviceNode = node;
    // One test passes -1 here for a device that gives no LPT status; the others keep the default
    // 0x18.
    usb.lptStatus = lpt;
    ASSERT_EQ(dev::SetUsbInterface(usb), 0u);
}

// Library lines at every level into a file of the test's root.
class LibraryLog {
public:
    // The path is stored before its characters are handed to the library, and they stay in place
    // for the life of this object. Level 0 lets the lines of every level through.
    explicit LibraryLog(const std::string& path) : path_(path) {
        kyvcore::setLibraryLogLevel(0);
        kyvcore::setLibraryLogPath(path_.c_str());
    }
    // The path is withdrawn before path_ is destroyed, and the level goes to 4, so later tests do
    // not write into a root that is gone.
    ~LibraryLog() {
        kyvcore::setLibraryLogPath(nullptr);
        kyvcore::setLibraryLogLevel(4);
    }
    // The file is read afresh at each call, so a test can note the size, do one step and look only
    // at the text added since.
    std::string Text() const { return ReadFile(path_); }

private:
    std::string path_;
};

class LibKyvernUsbPath : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so the log is already on while the devices are
    // added. The hub comes first and must be passed over; the two printers differ only in serial
    // and port. No node is given because these tests open no working device.
    void SetUp() override {
        AddInterface(kHubPath, "HUB1", "usbhub", "", "", "");
        AddInterface(kPrinter1Path, "KV1", "usbprint", "USB001", "Kyvern Oravin", "");
        AddInterface(kPrinter2Path, "KV2", "usbprint", "USB002", "Kyvern Oravin", "");
    }
    kyvtest::TempMachineRoot root_;
    // Declared after root_, whose path it needs. Members are destroyed in reverse order, so
    // logging stops before the root goes away.
    LibraryLog log_{root_.Path() + "/log/lib.log"};
};

TEST_F(LibKyvernUsbPath, ThePortAndTheDescriptionChooseThePrinter) {
    // The marks show how each search ended: port and description both matched (FOUND2), or the
    // port alone because no driver was asked for (FOUND1). The lower-case driver name fails, so
    // the comparison is case-sensitive. For USB003 the mark names KV2, which proves that the
    // search went on to the second printer.
    struct Case {
        const char* port;
        const char* driver;
        const char* path; // null: not found
        const char* mark;
    } cases[] = {
        {"USB001", "Kyvern Oravin", kPrinter1Path, "[FOUND2]"},
        {"USB002", "Kyvern Oravin", kPrinter2Path, "[FOUND2]"},
        {"USB001", "", kPrinter1Path, "[FOUND1]"},
        {"USB001", "kyvern oravin", nullptr, "[DeviceDesc: Kyvern Oravin]"},
        {"USB003", "Kyvern Oravin", nullptr, "[ParentIdPrefix: 7&KV2&0]"},
    };
    for (const Case& c : cases) {
        const size_t before = log_.Text().size();
        // A value no search can return, to show that a failed search leaves the output alone.
        std::string path = "unchanged";
        const bool found = kyvio::getUsbPath(kClass, c.port, c.driver, &path);
        const std::string lines = log_.Text().substr(before);
        EXPECT_EQ(found, c.path != nullptr) << c.port << "/" << c.driver;
        EXPECT_EQ(path, c.path != nullptr ? c.path : "unchanged");
        EXPECT_NE(lines.find(c.mark), std::string::npos) << lines;
        const std::string head = std::string("[getUsbPath] [Port: ") + c.port + "] [DrvName: " + c.driver + "]";
        EXPECT_NE(lines.find(head + " [Bypass] [Service Name: usbhub] [DevicePath: " + kHubPath + "]"),
                  std::string::npos)
            << lines;
        EXPECT_NE(lines.find(head + " [Search] [DevicePath: " + std::string(kPrinter1Path) +
                             "] [DeviceInstance: USB\\VID_0F1A&PID_0002\\KV1]"),
                  std::string::npos)
            << lines;
        // With an empty driver name the description is not even looked up, so no line may mention
        // it.
        if (std::string(c.driver).empty()) {
            EXPECT_EQ(lines.find("[DeviceDesc:"), std::string::npos) << "the first match is taken unread";
        }
    }
}

TEST_F(LibKyvernUsbPath, TheUriNamesThePortAndTheDriver) {
    // The last slash after the scheme divides port and driver: USB002/a/b gives the port USB002/a
    // and the driver b. No device has that port, so the path is empty. Without a slash, port and
    // driver both stay empty.
    struct Case {
        const char* uri;
        const char* port;
        const char* driver;
        const char* path;
    } cases[] = {
        {"usb://USB001/Kyvern Oravin", "USB001", "Kyvern Oravin", kPrinter1Path},
        {"usb://USB002/a/b", "USB002/a", "b", ""},
        {"usb://USB001", "", "", ""},
    };
    for (const Case& c : cases) {
        kyvio::KyvUsbConnectionIo io(c.uri);
        EXPECT_EQ(io.port(), c.port) << c.uri;
        EXPECT_EQ(io.driverName(), c.driver) << c.uri;
        EXPECT_EQ(io.devicePath(), c.path) << c.uri;
        EXPECT_EQ(io.name(), kyvcore::toWide(c.port));
        EXPECT_EQ(io.portType(), 2);
        EXPECT_FALSE(io.isServiceTransport());
        EXPECT_NE(log_.Text().find(std::string("new KyvUsbConnectionIo(") + c.uri + ") path=" + c.path),
                  std::string::npos);
    }
}

TEST_F(LibKyvernUsbPath, WithoutADevicePathNothingReachesThePrinter) {
    kyvio::KyvUsbConnectionIo io("usb://USB009/Kyvern Oravin");
    // Opening succeeds even though no device has port USB009; the missing path only shows at the
    // first transfer, as error 2, file not found.
    ASSERT_TRUE(io.open());
    char reply[16] = "x";
    EXPECT_LT(io.sendCommand("Rfv", reply, sizeof reply, 1000), 0);
    EXPECT_FALSE(io.readStatus(1000));
    EXPECT_NE(log_.Text().find("open: : can't connect to the device, path=, GetLastError()=2"), std::string::npos);
    // The handle utilities alone: one line for a path that names nothing.
    const size_t before = Count(log_.Text(), "can't connect to the device");
    EXPECT_FALSE(kyvio::openDevice("\\\\?\\USB#none", platform::deviceio::kGenericRead));
    // The count is compared with the one taken just before, because the transfers above have
    // already logged the same words.
    EXPECT_EQ(Count(log_.Text(), "can't connect to the device"), before + 1);
}

// The printer on the emulator's USB node, reached through the device table.
class LibKyvernUsbPrinter : public kyvtest::EmulatedPrinter {
protected:
    void SetUp() override {
        // The node's path and the emulator's arguments are set before the base SetUp, which takes
        // them from extraArgs_. The device record then names the same node, so that opening the
        // interface path reaches the emulator.
        node_ = root_.Path() + "/usb-node";
        extraArgs_ = {"--usb-node", node_};
        EmulatedPrinter::SetUp();
        AddInterface(kPrinter1Path, "KV1", "usbprint", "USB001", "Kyvern Oravin", node_);
    }
    std::string node_;
};

TEST_F(LibKyvernUsbPrinter, CommandsAndStatusGoThroughTheNode) {
    kyvio::KyvUsbConnectionIo io("usb://USB001/Kyvern Oravin");
    ASSERT_EQ(io.devicePath(), kPrinter1Path);
    ASSERT_TRUE(io.open());
    char reply[32];
    // The result is the length of the reply without its terminator: 5 for F1301, and 10 for the
    // serial number below.
    EXPECT_EQ(io.sendCommand("Rfv", reply, sizeof reply, 5000), 5);
    EXPECT_STREQ(reply, "F1301");
    EXPECT_EQ(io.sendCommand("Rsn", reply, sizeof reply, 5000), 10);
    EXPECT_STREQ(reply, "K0A1B2C3D4");
    EXPECT_TRUE(io.readStatus(5000));
    EXPECT_TRUE(io.status().isFree());
    // One command stream: both commands on one link; each status read on a link of its own.
    const auto commands = JournalOf("command");
    // Only the last two entries are compared, so commands journalled earlier do not disturb the
    // test.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2].text, "Rfv");
    EXPECT_EQ(commands.back().text, "Rsn");
    EXPECT_EQ(commands[commands.size() - 2].link, commands.back().link);
    const auto status = JournalOf("status");
    ASSERT_FALSE(status.empty());
    EXPECT_NE(status.back().link, commands.back().link);
    EXPECT_TRUE(status.back().answered);
}

TEST_F(LibKyvernUsbPrinter, ADeviceWithoutLptStatusIsNotAskedForItsStatus) {
    // The same interface path is registered again, now with an LPT status of -1 in place of the
    // default. This has to happen before the transport is made and opened.
    AddInterface(kPrinter1Path, "KV1", "usbprint", "USB001", "Kyvern Oravin", node_, -1);
    kyvio::KyvUsbConnectionIo io("usb://USB001/Kyvern Oravin");
    ASSERT_TRUE(io.open());
    EXPECT_FALSE(io.readStatus(5000));
    // The node serves its connections in turn: once a later write is taken, every earlier one was served.
    {
        const auto device = kyvio::openDevice(kPrinter1Path, platform::deviceio::kGenericWrite);
        ASSERT_TRUE(device);
        kyvio::Overlapped overlapped;
        // Escape, the three letters, a carriage return and a closing zero: six bytes, all of which
        // must be taken.
        const uint8_t command[] = {0x1b, 'R', 'f', 'v', '\r', 0};
        ASSERT_EQ(kyvio::writeDevice(device, &overlapped, command, sizeof command, 5000), int(sizeof command));
    }
    EXPECT_TRUE(JournalOf("status").empty());
}

TEST_F(LibKyvernUsbPrinter, AMegabyteDownloadArrivesWhole) {
    Control("{\"op\":\"set_restart\",\"download_effect\":false}");
    kyvio::KyvUsbConnectionIo io("usb://USB001/Kyvern Oravin");
    ASSERT_TRUE(io.open());
    const size_t kSize = size_t(1) << 20;
    std::vector<uint8_t> command;
    // For 1 << 20 bytes the header is "Df;1048576;", 11 characters long.
    const std::string header = "Df;" + std::to_string(kSize) + ";";
    command.insert(command.end(), header.begin(), header.end());
    uint8_t x = 0;
    for (char c : header) {
        // The check byte is the XOR of the header and the data. The semicolon after the data is
        // left out of it.
        x ^= static_cast<uint8_t>(c);
    }
    for (size_t i = 0; i < kSize; ++i) {
        // The data runs 3, 10, 17 and so on, modulo 256. As 7 is odd, each run of 256 bytes holds
        // every byte value once, control characters and zero included.
        command.push_back(static_cast<uint8_t>(i * 7 + 3));
        x ^= command.back();
    }
    command.push_back(';');
    command.push_back(x);
    char reply[16];
    EXPECT_EQ(io.sendCommand(command.data(), static_cast<int>(command.size()), reply, sizeof reply, 30000), 2);
    EXPECT_STREQ(reply, "OK");
    const auto blocks = JournalOf("data");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].dataLength, kSize);
    // The journalled block has one byte ahead of the header, so the data starts at 1 + 11 = 12. On
    // the expected side, the last two bytes dropped are the semicolon and the check byte.
    EXPECT_EQ(blocks[0].bytes.substr(1 + header.size(), kSize),
              std::string(command.begin() + static_cast<long>(header.size()), command.end() - 2));
}

// A pseudo-terminal in raw mode as the printer's character node.
class LibKyvernUsbCharacterNode : public ::testing::Test {
protected:
    void SetUp() override {
        // openpty writes the slave's path here, and that path becomes the device node. Raw mode
        // turns off echo, line buffering and the translation of carriage returns, any of which
        // would change the bytes compared below.
        char name[128] = {};
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
        AddInterface(kPrinter1Path, "KV1", "usbprint", "USB001", "Kyvern Oravin", name);
    }
    void TearDown() override {
        ::close(master_);
        ::close(slave_);
    }
    kyvtest::TempMachineRoot root_;
    LibraryLog log_{root_.Path() + "/log/lib.log"};
    int master_ = -1;
    // Held open for the whole test: on Linux a read from the master fails once the last slave
    // descriptor is closed, and the transports open and close their own.
    int slave_ = -1;
};

TEST_F(LibKyvernUsbCharacterNode, BytesCrossTheNodeAndASilentPrinterTimesOut) {
    kyvio::KyvUsbConnectionIo io("usb://USB001/Kyvern Oravin");
    ASSERT_TRUE(io.open());
    kyvio::Overlapped overlapped;
    {
        const kyvio::DeviceHandle device = kyvio::openDevice(io.devicePath(), platform::deviceio::kGenericWrite);
        ASSERT_TRUE(device);
        // R is not a hexadecimal digit, so the escape ends at 1b and the literal has five bytes
        // before its terminator.
        EXPECT_EQ(kyvio::writeDevice(device, &overlapped, reinterpret_cast<const uint8_t*>("\x1bRfv\r"), 5, 1000), 5);
    }
    char got[8] = {};
    ASSERT_EQ(::read(master_, got, sizeof got), 5);
    EXPECT_EQ(std::string(got, 5), "\x1bRfv\r");
    // The bytes wait in the terminal's input queue until the slave side is opened for reading
    // below.
    ASSERT_EQ(::write(master_, "F1301", 5), 5);
    {
        const kyvio::DeviceHandle device = kyvio::openDevice(io.devicePath(), platform::deviceio::kGenericRead);
        uint8_t buffer[16] = {};
        // Five bytes complete the read although the buffer has room for 16; it does not wait to
        // fill it.
        EXPECT_EQ(kyvio::readDevice(device, &overlapped, buffer, sizeof buffer, 1000), 5);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "F1301");
        // Nothing more to read: a time-out of 1 ms (and of 0, which means 30 s, is not waited for here).
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(kyvio::readDevice(device, &overlapped, buffer, sizeof buffer, 1), kyvio::kResultTimedOut);
        // The wide margin allows for a busy machine and still tells a 1 ms time-out from the 30 s
        // default.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        // A pseudo-terminal gives no LPT status.
        uint8_t lpt[4];
        EXPECT_EQ(
            kyvio::controlDevice(device, &overlapped, platform::deviceio::kIoctlUsbprintGetLptStatus, lpt, 4, 1000),
            kyvio::kResultFailed);
    }
    EXPECT_FALSE(io.readStatus(1000));
    // A transport read that gets nothing logs its error and clears the open flag; the next write opens again.
    uint8_t buffer[16];
    // The using declarations make the inherited transfer calls public, so the test can reach them
    // without going through a whole command.
    class Probe : public kyvio::KyvUsbConnectionIo {
    public:
        using KyvUsbConnectionIo::internalRead;
        using KyvUsbConnectionIo::internalWrite;
        using KyvUsbConnectionIo::KyvUsbConnectionIo;
    } probe("usb://USB001/Kyvern Oravin");
    ASSERT_TRUE(probe.open());
    // Nothing is left to read, so the 50 ms run out. The log line below carries 258, the system's
    // WAIT_TIMEOUT, and -3 as the result.
    EXPECT_EQ(probe.internalRead(buffer, sizeof buffer, 50), kyvio::kResultTimedOut);
    EXPECT_FALSE(probe.isOpen());
    EXPECT_NE(log_.Text().find("internalRead: [USB001] read error, GetLastError()=258 n=-3"), std::string::npos);
    // No call to open comes between; a result of 1 shows that the write got its own connection.
    EXPECT_EQ(probe.internalWrite(reinterpret_cast<const uint8_t*>("A"), 1, 1000), 1);
    EXPECT_NE(log_.Text().find("internalWrite: [USB001] n=1"), std::string::npos);
}

} // namespace
