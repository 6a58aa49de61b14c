// The transport chosen for a print queue: the inner URIs for USB, TCP/IP (address or host name from the
// port's registry key) and service, the model that turns sessions and frames off, and a queue on a port of
// another kind.
#include "private/KyvDriverConnectionIo.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

namespace {

// The port text becomes both port name and address, so a case needs just one string. The port type
// keeps its default unless the test sets it afterwards.
std::shared_ptr<kyvio::WindowsDevice> MakeDevice(const std::u16string& name, const std::u16string& driver,
                                                 const std::string& port, int model = 3) {
    auto device = std::make_shared<kyvio::WindowsDevice>();
    device->setName(name);
    device->setDriverName(driver);
    device->setPortName(port);
    device->setAddress(port);
    device->setModel(model);
    return device;
}

// Runs kyvspool and shows its output when it exits with anything but 0. ASSERT_EQ leaves just this
// helper, so the calling test goes on after a failure.
void Spool(const std::vector<std::string>& args) {
    std::string output;
    ASSERT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000, &output), 0) << output;
}

TEST(LibKyvernDriverTransport, ThePortChoosesTheInnerTransport) {
    kyvtest::TempMachineRoot root;
    Spool({"port", "add", "IP_A", "--monitor", "TCPMON.DLL", "--address", "192.168.1.20"});
    Spool({"port", "add", "IP_B", "--monitor", "TCPMON.DLL", "--address", "printer-7"});
    // Differs from the USB001 case below in letter case alone, yet a socket is expected for it:
    // the lower-case name does not select USB, and the monitor decides instead.
    Spool({"port", "add", "usb001", "--monitor", "tcpmon.dll", "--address", "127.0.0.9"});
    Spool({"port", "add", "COM1:", "--monitor", "Local Monitor", "--address", "/dev/null"});
    struct Case {
        const char* port;
        bool viaService;
        const char* uri;
    } cases[] = {
        {"USB001", false, "usb://USB001/Kyvern Oravin"},
        {"IP_A", false, "socket://192.168.1.20"},
        {"IP_B", false, "socket://printer-7"},
        {"usb001", false, "socket://"}, // the monitor's name is matched without case here
        {"IP_A", true, "kyvern://Duvo printer"},
        {"COM1:", true, "kyvern://Duvo printer"},
    };
    for (const Case& c : cases) {
        kyvio::KyvDriverConnectionIo io(MakeDevice(u"Duvo printer", u"Kyvern Oravin", c.port), c.viaService);
        ASSERT_NE(io.internalIo(), nullptr) << c.port;
        // Compares the beginning of the URI and leaves open what follows. For usb001 this checks
        // the scheme alone, not the address 127.0.0.9.
        EXPECT_EQ(io.uri().compare(0, std::string(c.uri).size(), c.uri), 0) << c.port << ": " << io.uri();
        EXPECT_EQ(io.isServiceTransport(), c.viaService);
        EXPECT_EQ(io.name(), u"Duvo printer");
        EXPECT_EQ(io.model(), 3);
        // Defaults kept for every model but the oldest.
        EXPECT_TRUE(io.sessionsEnabled());
        EXPECT_TRUE(io.statusInReplies());
        EXPECT_FALSE(io.legacyStatus());
    }
}

TEST(LibKyvernDriverTransport, TheOldestModelTurnsSessionsAndFramesOff) {
    kyvtest::TempMachineRoot root;
    kyvio::KyvDriverConnectionIo io(MakeDevice(u"Old", u"Kyvern_Velquin2", "USB002", 1), false);
    ASSERT_NE(io.internalIo(), nullptr);
    // Asked of the inner transport, not of the wrapper, because the settings have to reach the
    // object that does the transfer.
    EXPECT_FALSE(io.internalIo()->sessionsEnabled());
    EXPECT_FALSE(io.internalIo()->statusInReplies());
    EXPECT_TRUE(io.internalIo()->legacyStatus());
}

TEST(LibKyvernDriverTransport, WithoutAnInnerTransportEveryOperationFails) {
    kyvtest::TempMachineRoot root;
    Spool({"port", "add", "COM1:", "--monitor", "Local Monitor", "--address", "/dev/null"});
    auto device = MakeDevice(u"Serial", u"Kyvern Oravin", "COM1:");
    // Set on the device so that the value read back below shows the port type is answered even
    // without an inner transport.
    device->setPortType(3);
    kyvio::KyvDriverConnectionIo io(device, false);
    EXPECT_EQ(io.internalIo(), nullptr);
    EXPECT_EQ(io.uri(), "");
    EXPECT_EQ(io.portType(), 3);
    EXPECT_FALSE(io.open());
    EXPECT_FALSE(io.isOpen());
    // Has no result to check; it must simply return when there is nothing to close.
    io.close();
    uint8_t buffer[8] = {};
    char reply[8] = {};
    // Without an inner transport, calls that return a count or a session number answer -1, which
    // stays apart from 0 bytes, and yes/no calls answer false.
    EXPECT_EQ(io.read(buffer, 8, 10), -1);
    EXPECT_EQ(io.write(buffer, 8, 10), -1);
    EXPECT_EQ(io.sendCommand("Rfv", reply, 8, 10), -1);
    EXPECT_EQ(io.reserve(9, false), -1);
    EXPECT_FALSE(io.release(false));
    EXPECT_FALSE(io.sessionsEnabled());
    EXPECT_FALSE(io.statusIsFresh());
    EXPECT_EQ(io.setStatusFromReply(buffer, 8), -1);
    EXPECT_FALSE(io.setStatusFromText("0", "0"));
    EXPECT_FALSE(io.readStatus(10));
    int severity = 0, state = 0;
    EXPECT_FALSE(io.evaluate(&severity, &state, 10));
    EXPECT_FALSE(io.isReserved());
    // The plain getters answer 0 here, not -1: no session is held and no status was ever received.
    EXPECT_EQ(io.session(), 0);
    EXPECT_EQ(io.statusTime(), 0u);
}

} // namespace
