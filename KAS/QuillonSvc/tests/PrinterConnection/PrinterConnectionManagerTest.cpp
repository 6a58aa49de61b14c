// The printer connection manager against the platform spooler of a private machine root: which printers it
// supervises, within its 3 s cycle, each with a real printer supervisor serving the printer's broker pipe;
// and the service program doing the same end to end.
#include "AppParam/AppParamManager.h"
#include "ChildProcess.h"
#include "PrinterConnection/PrinterConnectionManager.h"
#include "PrinterConnection/SupervisablePrinters.h"
#include "TempMachineRoot.h"
#include "Utility/TextUtility.h"
#include "centrepipes/StoredPrinterId.h"
#include "tests/TestSupport.h"
#include "platform/MachineRoot.h"
#include "platform/PipeClient.h"
#include "platform/Text.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace spl = platform::spooler;
using quillontest::WaitUntil;

namespace {

// The one driver name the settings list, as type 3; printers of another driver must be passed
// over.
constexpr const char* kDriver = "Kyvern Duvo Card Printer";

// Gives the printer's stored id as narrow text, the form in which BrokerListens appends it to the
// pipe name.
std::string PrinterId(const std::string& printer) {
    return utility::ToNarrowString(centrepipes::ReadStoredPrinterId(platform::Utf8ToUtf16(printer).c_str()).text);
}

// Tells whether the printer's broker pipe accepts a client, by really connecting and dropping the
// connection at once. An empty id gives false without a try, so a test that expects false must
// first make sure that its id is not empty.
bool BrokerListens(const std::string& printerId) {
    uint32_t error = 0;
    return !printerId.empty() && platform::PipeClient::Open("\\\\.\\pipe\\ExtCom" + printerId, 500, &error) != nullptr;
}

class QuillonPrinterConnection : public ::testing::Test {
protected:
    void SetUp() override {
        AddDriversAndPorts();
        ASSERT_TRUE(params_.Initialize({{u"NbDriver", u"1"},
                                        {u"Driver_Name_1", utility::ToWideString(kDriver)},
                                        {u"Driver_Type_1", u"3"},
                                        {u"AppUniqueID", u"QPC"}}));
    }

    void AddDriversAndPorts() {
        spl::DriverRecord driver;
        driver.name = kDriver;
        ASSERT_EQ(spl::AddDriverRecord(driver), 0u);
        spl::DriverRecord other;
        other.name = "Other Printer Driver";
        ASSERT_EQ(spl::AddDriverRecord(other), 0u);
        AddPort("IP_127.0.0.1", spl::kMonitorTcp, "127.0.0.1:9100");
        AddPort("IP_127.0.0.2", "Standard Port Monitor", "127.0.0.2:9100");
        AddPort("USB001", spl::kMonitorUsb, "/dev/usb/lp0");
        AddPort("usb002", spl::kMonitorUsb, "/dev/usb/lp1");
        AddPort("LPT1:", "Local Port", "");
    }

    void AddPort(const std::string& name, const std::string& monitor, const std::string& address) {
        spl::PortRecord port;
        port.name = name;
        port.monitor = monitor;
        port.address = address;
        ASSERT_EQ(spl::AddPortRecord(port), 0u);
    }

    // The extra attributes are added to those a new record already has. Bidi is on unless the
    // caller passes 0.
    void AddPrinter(const std::string& name, const std::string& port, const std::string& driver = kDriver,
                    uint32_t extra = spl::kAttributeEnableBidi) {
        spl::PrinterRecord printer;
        printer.name = name;
        printer.driver = driver;
        printer.port = port;
        printer.attributes |= extra;
        ASSERT_EQ(spl::AddPrinterRecord(printer), 0u);
    }

    // The order of these members matters: the machine root comes first so that it is in place
    // before SetUp writes records, and the logger precedes the parameter manager, which is given
    // its address.
    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    quillon::AppParamManager params_{&logger_};
};

// Six printers, two of which qualify. For TCP/IP the port's monitor decides and not its name, so
// "other monitor" is left out. "lowercase usb" is left out although its port has the same monitor
// as USB001, so the case of a USB port's name counts.
TEST_F(QuillonPrinterConnection, OnlyPrintersOfTheDriversOnTcpOrUsbPortsQualify) {
    AddPrinter("tcp", "IP_127.0.0.1");
    AddPrinter("usb", "USB001", kDriver, 0);
    AddPrinter("lowercase usb", "usb002");
    AddPrinter("other monitor", "IP_127.0.0.2");
    AddPrinter("parallel", "LPT1:");
    AddPrinter("other driver", "IP_127.0.0.1", "Other Printer Driver");
    std::map<std::u16string, quillon::PrinterInfo> found;
    ASSERT_EQ(utility::EnumerateSupervisablePrinters(params_.GetAppParam().DriverTypes, &found), 1);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[u"tcp"].portType, quillon::kPortTypeTcpIp);
    // The flag carries the attribute bit itself and not a plain 1, so it is compared with the
    // spooler's constant.
    EXPECT_EQ(found[u"tcp"].supervisionFlag, spl::kAttributeEnableBidi);
    EXPECT_EQ(found[u"tcp"].driverType, 3);
    EXPECT_EQ(found[u"usb"].portType, quillon::kPortTypeUsb);
    EXPECT_EQ(found[u"usb"].supervisionFlag, 0u);
}

// A failed enumeration must not be taken for an empty one, or every supervised printer would be
// dropped at the first spooler error. RunPass is called directly, without Initialize, so the
// passes happen exactly where the test wants them.
TEST_F(QuillonPrinterConnection, AFailedPortEnumerationKeepsTheSupervisedPrinters) {
    AddPrinter("Card A", "IP_127.0.0.1");
    quillon::PrinterConnectionManager manager(&logger_, &params_);
    manager.RunPass();
    ASSERT_EQ(manager.SupervisedPrinters().count(u"Card A"), 1u);
    // The spooler's port table becomes unreadable (a view without its columns stands in its place).
    const std::string script = "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                               "c.execute('ALTER TABLE spl_ports RENAME TO spl_ports_away'); "
                               "c.execute('CREATE VIEW spl_ports AS SELECT 1 AS unused'); c.commit()";
    // The change is made by a separate process on the database file, behind the back of the
    // spooler functions.
    ASSERT_EQ(kyvtest::RunProgram("/usr/bin/python3", {"-c", script, platform::MachineDbPath()}, 10000), 0);
    std::vector<spl::PortRecord> ports;
    // Makes sure the damage works: without a real failure here, the checks below would prove
    // nothing.
    ASSERT_NE(spl::EnumPortRecords(&ports), 0u);
    std::map<std::u16string, quillon::PrinterInfo> found;
    // 0 reports the failure; the successful enumeration in the test above returns 1.
    EXPECT_EQ(utility::EnumerateSupervisablePrinters(params_.GetAppParam().DriverTypes, &found), 0);
    manager.RunPass();
    EXPECT_EQ(manager.SupervisedPrinters().count(u"Card A"), 1u);
}

// Follows one printer through its life while the manager runs its own cycle: added, changed,
// deleted. The waits of 4500 ms allow one full cycle of 3 s and 1.5 s to spare.
TEST_F(QuillonPrinterConnection, PicksUpAndDropsPrintersWithinItsCycle) {
    quillon::PrinterConnectionManager manager(&logger_, &params_);
    ASSERT_TRUE(manager.Initialize());
    // A second Initialize is refused while the first is in effect.
    EXPECT_FALSE(manager.Initialize());
    AddPrinter("Card A", "IP_127.0.0.1");
    // One cycle is 3 s; the pass itself is short.
    ASSERT_TRUE(WaitUntil([&]() { return manager.SupervisedPrinters().count(u"Card A") == 1; }, 4500));
    // The id is read while the printer still exists, because the last check needs it after the
    // record is deleted.
    const std::string id = PrinterId("Card A");
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(WaitUntil([&]() { return BrokerListens(id); }, 2000));

    // The bidi attribute is passed on without rebuilding the printer.
    ASSERT_EQ(spl::ChangePrinterAttributes("Card A", 0, spl::kAttributeEnableBidi), 0u);
    // The last argument of the call above names the bits to clear, so the flag goes from the bidi
    // bit to 0 while the printer stays supervised.
    EXPECT_TRUE(WaitUntil([&]() { return manager.SupervisedPrinters()[u"Card A"] == 0; }, 4500));

    ASSERT_EQ(spl::DeletePrinterRecord("Card A"), 0u);
    EXPECT_TRUE(WaitUntil([&]() { return manager.SupervisedPrinters().empty(); }, 4500));
    EXPECT_TRUE(WaitUntil([&]() { return !BrokerListens(id); }, 2000));
}

// Stands in for a supervised printer: keeps what the manager gives it, supervises nothing.
class RecordedPrinter : public quillon::IPrinter {
public:
    // The whole info is kept, so the getters answer with what the manager passed in.
    bool Initialize(const std::u16string&, const quillon::PrinterInfo& info) override {
        info_ = info;
        return true;
    }
    int32_t GetPrinterType() const override { return info_.driverType; }
    const std::u16string& GetPortName() const override { return info_.portName; }
    int32_t GetPortType() const override { return info_.portType; }
    uint32_t IsSupervisionEnabled() const override { return info_.supervisionFlag; }
    // Replaces the flag alone, so a bidi change can be taken over without a new printer object.
    void SetSupervisionEnabled(uint32_t flag) override { info_.supervisionFlag = flag; }

private:
    quillon::PrinterInfo info_;
};

// Every change of the spooler's printers between two passes is seen by the second one, whether the pass before
// enumerated the spooler or took its last enumeration again.
TEST_F(QuillonPrinterConnection, SeesEveryChangeOfTheSpoolerAtTheNextPass) {
    using Supervised = std::map<std::u16string, uint32_t>;
    constexpr uint32_t kBidi = spl::kAttributeEnableBidi;
    // Reads the stored record, edits it and writes it back, so that a case changes one field and
    // leaves the others as they were.
    const auto update = [](const char* name, const std::function<void(spl::PrinterRecord*)>& edit) {
        spl::PrinterRecord record;
        ASSERT_EQ(spl::GetPrinterRecord(name, &record), 0u);
        edit(&record);
        ASSERT_EQ(spl::UpdatePrinterRecord(record), 0u);
    };
    // One change and the complete set of supervised printers expected after it. Each case starts
    // from Card A with bidi and Card B without; Card D and Card E exist but do not qualify,
    // because of a parallel port and another port monitor.
    struct Case {
        const char* what;
        std::function<void()> change;
        Supervised expected;
    };
    const Case cases[] = {
        {"nothing", [] {}, {{u"Card A", kBidi}, {u"Card B", 0}}},
        {"printer added",
         [&] { AddPrinter("Card C", "USB001"); },
         {{u"Card A", kBidi}, {u"Card B", 0}, {u"Card C", kBidi}}},
        {"printer removed", [] { ASSERT_EQ(spl::DeletePrinterRecord("Card B"), 0u); }, {{u"Card A", kBidi}}},
        {"printer renamed",
         [] { ASSERT_EQ(spl::RenamePrinterRecord("Card B", "Card Z"), 0u); },
         {{u"Card A", kBidi}, {u"Card Z", 0}}},
        {"port to a parallel port",
         [&] { update("Card A", [](spl::PrinterRecord* r) { r->port = "LPT1:"; }); },
         {{u"Card B", 0}}},
        {"port from a parallel port",
         [&] { update("Card D", [](spl::PrinterRecord* r) { r->port = "USB001"; }); },
         {{u"Card A", kBidi}, {u"Card B", 0}, {u"Card D", kBidi}}},
        {"driver not of the suite",
         [&] { update("Card A", [](spl::PrinterRecord* r) { r->driver = "Other Printer Driver"; }); },
         {{u"Card B", 0}}},
        {"port monitor becomes the TCP/IP one",
         [] {
             // Stores a port name that already exists, now with the TCP/IP monitor. The record of
             // Card E is not touched, so the pass has to notice a change that lies in the ports
             // alone.
             ASSERT_EQ(spl::AddPortRecord({"IP_127.0.0.2", spl::kMonitorTcp, "127.0.0.2:9100", ""}, true), 0u);
         },
         {{u"Card A", kBidi}, {u"Card B", 0}, {u"Card E", kBidi}}},
        {"bidi cleared",
         [] { ASSERT_EQ(spl::ChangePrinterAttributes("Card A", 0, kBidi), 0u); },
         {{u"Card A", 0}, {u"Card B", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a machine root of its own, so no change carries over to the next. The
        // records SetUp made belong to the fixture's root and have to be added again here.
        kyvtest::TempMachineRoot root;
        AddDriversAndPorts();
        AddPrinter("Card A", "IP_127.0.0.1");
        AddPrinter("Card B", "USB001", kDriver, 0);
        AddPrinter("Card D", "LPT1:");
        AddPrinter("Card E", "IP_127.0.0.2");
        // The factory passed as third argument puts RecordedPrinter in place of the real
        // supervisor, so these cases look only at which printers are chosen and with which flag.
        quillon::PrinterConnectionManager manager(
            &logger_, &params_,
            [](quillon::ILogger*, quillon::IAppParamManager*) { return std::make_unique<RecordedPrinter>(); });
        manager.RunPass();
        manager.RunPass(); // the second pass may take the first one's enumeration again
        ASSERT_EQ(manager.SupervisedPrinters(), (Supervised{{u"Card A", kBidi}, {u"Card B", 0}}));
        c.change();
        manager.RunPass();
        // The whole map is compared, so a printer left behind or a wrong flag fails the case just
        // as a missing printer does.
        EXPECT_EQ(manager.SupervisedPrinters(), c.expected);
    }
}

TEST_F(QuillonPrinterConnection, StoppingStopsEverySupervisedPrinterWithinBounds) {
    AddPrinter("Card A", "IP_127.0.0.1");
    AddPrinter("Card B", "USB001");
    auto manager = std::make_unique<quillon::PrinterConnectionManager>(&logger_, &params_);
    manager->RunPass();
    ASSERT_EQ(manager->SupervisedPrinters().size(), 2u);
    const std::string a = PrinterId("Card A");
    const std::string b = PrinterId("Card B");
    ASSERT_NE(a, b);
    // Both pipes must be seen open first, otherwise finding them closed at the end would say
    // nothing about the stop.
    ASSERT_TRUE(WaitUntil([&]() { return BrokerListens(a) && BrokerListens(b); }, 2000));
    // A client keeps one broker connection open while the service stops.
    std::unique_ptr<platform::PipeClient> client;
    // The assignment inside the condition keeps the connection that succeeded, so it stays open
    // until the test ends.
    ASSERT_TRUE(WaitUntil(
        [&]() { return (client = platform::PipeClient::Open("\\\\.\\pipe\\ExtCom" + a, 500)) != nullptr; }, 2000));
    const auto started = std::chrono::steady_clock::now();
    // Initialize was never called, so the destructor alone has to stop the printers. It must do so
    // within 3 s even though a client is still connected to Card A's broker.
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(BrokerListens(a));
    EXPECT_FALSE(BrokerListens(b));
}

} // namespace
