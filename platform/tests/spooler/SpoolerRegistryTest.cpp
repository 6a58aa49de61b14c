// The registry keys that follow the spooler's tables: printers (their record and printer data) and the
// ports of the TCP monitor.
#include "SpoolerTestSupport.h"

#include "platform/Registry.h"

using namespace spoolertest;
using namespace platform::registry;

namespace {

// Both paths are relative to Root::LocalMachine and end without a separator, so the tests add "\\"
// before each key name they append.
const std::string kPrinters = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const std::string kTcpPorts = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";

// Gives each test the same start: three ports, two on the TCP monitor and one on the USB monitor,
// and a single printer bound to IP_10. The exact name lists in the tests depend on this set, so a
// port or printer added here changes what they must expect.
class SpoolerRegistryTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        // The two TCP addresses differ on purpose: a bare IP address without a port number, and a
        // host name with one.
        ASSERT_EQ(AddPortRecord(PortRecord{"IP_10", kMonitorTcp, "127.0.0.10", ""}), kErrorSuccess);
        ASSERT_EQ(AddPortRecord(PortRecord{"NAMED", kMonitorTcp, "printer-7:9101", ""}), kErrorSuccess);
        ASSERT_EQ(AddPortRecord(PortRecord{"USB001", kMonitorUsb, "/dev/usb/lp0", ""}), kErrorSuccess);
        PrinterRecord record;
        record.name = kPrinter;
        record.driver = kDriver;
        record.port = "IP_10";
        // Or-ing keeps whatever attributes a new record starts with.
        record.attributes |= kAttributeEnableBidi | kAttributeWorkOffline;
        ASSERT_EQ(AddPrinterRecord(record), kErrorSuccess);
    }
};

TEST_F(SpoolerRegistryTest, PrinterKeysShowTheRecordAndThePrinterData) {
    std::vector<std::string> names;
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, kPrinters, &names), kErrorSuccess);
    EXPECT_EQ(names, std::vector<std::string>{kPrinter});
    std::string port;
    // The key name is written in lower case here instead of through kPrinter, so the lookup has to
    // accept this spelling as well.
    EXPECT_EQ(GetString(Root::LocalMachine, kPrinters + "\\virtual card printer", "Port", &port), kErrorSuccess);
    EXPECT_EQ(port, "IP_10");
    uint32_t attributes = 0;
    EXPECT_EQ(GetDword(Root::LocalMachine, kPrinters + "\\" + kPrinter, "Attributes", &attributes), kErrorSuccess);
    EXPECT_EQ(attributes & kAttributeEnableBidi, kAttributeEnableBidi);

    // A value written under the printer's key is printer data of that key, and the other way round.
    std::string sync = kPrinters + "\\" + kPrinter + "\\Sync";
    ASSERT_EQ(SetBinary(Root::LocalMachine, sync, "data", {0x1B, 'X', 0x0D}), kErrorSuccess);
    PrinterDataValue value;
    ASSERT_EQ(GetPrinterDataValue(kPrinter, "Sync", "data", &value), kErrorSuccess);
    EXPECT_EQ(value.type, REG_BINARY);
    EXPECT_EQ(value.data, (std::vector<uint8_t>{0x1B, 'X', 0x0D}));
    value.key = "DsUser";
    value.name = "PrinterIsManaged";
    value.type = REG_DWORD;
    // The bytes are in little-endian order: 1, 0, 0, 0 reads back as the DWORD 1 below.
    value.data = {1, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataValue(kPrinter, value), kErrorSuccess);
    uint32_t managed = 0;
    EXPECT_EQ(GetDword(Root::LocalMachine, kPrinters + "\\" + kPrinter + "\\DsUser", "PrinterIsManaged", &managed),
              kErrorSuccess);
    EXPECT_EQ(managed, 1u);
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, kPrinters + "\\" + kPrinter, &names), kErrorSuccess);
    // The vector still held the printer's name from the first enumeration, so this also needs
    // EnumSubKeys to replace the contents. The comparison depends on order: Sync was written
    // before DsUser.
    EXPECT_EQ(names, (std::vector<std::string>{"Sync", "DsUser"}));
    // The record itself is changed through the spooler only.
    EXPECT_EQ(SetString(Root::LocalMachine, kPrinters + "\\" + kPrinter, "Port", "USB001"), kErrorAccessDenied);
    EXPECT_EQ(KeyExists(Root::LocalMachine, kPrinters + "\\Nobody"), kErrorFileNotFound);
    std::vector<uint8_t> bytes;
    ValueType type = ValueType::None;
    EXPECT_EQ(GetValue(Root::LocalMachine, kPrinters + "\\Nobody\\Sync", "data", &type, &bytes), kErrorFileNotFound);
}

TEST_F(SpoolerRegistryTest, TcpPortKeysGiveTheHostAndFollowChanges) {
    std::vector<std::string> names;
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, kTcpPorts, &names), kErrorSuccess);
    EXPECT_EQ(names, (std::vector<std::string>{"IP_10", "NAMED"})); // the USB port is not a TCP port
    struct Case {
        std::string port;
        std::string ip;
        std::string host;
        uint32_t number;
    } cases[] = {{"IP_10", "127.0.0.10", "", 9100}, {"NAMED", "", "printer-7", 9101}};
    for (const Case& c : cases) {
        // The "?" shows that an empty result was really stored by the call and is not just the
        // initial value.
        std::string ip = "?";
        std::string host = "?";
        uint32_t number = 0;
        EXPECT_EQ(GetString(Root::LocalMachine, kTcpPorts + "\\" + c.port, "IPAddress", &ip), kErrorSuccess);
        EXPECT_EQ(GetString(Root::LocalMachine, kTcpPorts + "\\" + c.port, "HostName", &host), kErrorSuccess);
        EXPECT_EQ(GetDword(Root::LocalMachine, kTcpPorts + "\\" + c.port, "PortNumber", &number), kErrorSuccess);
        EXPECT_EQ(ip, c.ip) << c.port;
        EXPECT_EQ(host, c.host) << c.port;
        EXPECT_EQ(number, c.number) << c.port;
    }
    ASSERT_EQ(SetString(Root::LocalMachine, kTcpPorts + "\\IP_10", "IPAddress", "127.0.0.11"), kErrorSuccess);
    ASSERT_EQ(SetDword(Root::LocalMachine, kTcpPorts + "\\IP_10", "PortNumber", 9200), kErrorSuccess);
    PortRecord port;
    ASSERT_EQ(GetPortRecord("IP_10", &port), kErrorSuccess);
    EXPECT_EQ(port.address, "127.0.0.11:9200");
    EXPECT_EQ(KeyExists(Root::LocalMachine, kTcpPorts + "\\USB001"), kErrorFileNotFound);
}

} // namespace
