/*
 * Tests the wizard's general helpers: reading settings files, text replacements, printer and port
 * queries, registry values and shell commands. Input files lie in temporary folders, while a
 * temporary machine root holds the spooler and registry records, so a test first writes what the
 * helper is then asked to find. The spooler fixture sets up printers that differ in port and
 * driver, and its tests query this common set. The shell tests use real programs and files, except
 * for one that puts a function in place of the runner and removes it afterwards.
 */
#include "WizardUtils.h"

#include "TempMachineRoot.h"

#include <platform/Registry.h>
#include <platform/Spooler.h>
#include <platform/Text.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace spl = platform::spooler;

namespace {

// The file object closes as the function returns, so the text is on disk before the caller opens
// the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

TEST(WzLoadDataFile, ReadsValuesLineBreaksAndDuplicates) {
    QTemporaryDir dir;
    // The doubled backslash puts a backslash and an "n" into the file, not a line break; the
    // reader makes the break. Each of the other entries covers one rule, checked below.
    const QString path = WriteFile(dir, "a.dat",
                                   "<?xml version=\"1.0\"?>\n<Settings>\n"
                                   "  <Data name=\"One\"><Value>first\\nsecond</Value></Data>\n"
                                   "  <Data name=\"Twice\"><Value>old</Value></Data>\n"
                                   "  <Data name=\"Twice\"><Value>new</Value></Data>\n"
                                   "  <Data name=\"NoValue\"><Other>x</Other><Value>late</Value></Data>\n"
                                   "  <Data name=\"Empty\"><Value></Value></Data>\n"
                                   "  <Ignored name=\"Zed\"><Value>z</Value></Ignored>\n"
                                   "</Settings>\n");
    wizard::SettingsMap map;
    map.insert("Kept", "before");
    ASSERT_TRUE(wizard::LoadDataFile(path, map));
    EXPECT_EQ(map.value("One"), "first\nsecond");
    // Of two entries with the same name the later one wins.
    EXPECT_EQ(map.value("Twice"), "new");
    // The value has to be the first child: here another element stands before it, and the entry is
    // skipped.
    EXPECT_FALSE(map.contains("NoValue"));
    // An empty value is still an entry, unlike the skipped one above.
    EXPECT_TRUE(map.contains("Empty"));
    EXPECT_EQ(map.value("Empty"), "");
    EXPECT_EQ(map.value("Kept"), "before"); // merged, not cleared
    // Elements not called Data are passed over, even when they have a name and a value.
    EXPECT_FALSE(map.contains("Zed"));
}

TEST(WzLoadDataFile, MissingOrMalformedFileFails) {
    QTemporaryDir dir;
    wizard::SettingsMap map;
    map.insert("Kept", "x");
    EXPECT_FALSE(wizard::LoadDataFile(dir.filePath("absent.dat"), map));
    EXPECT_EQ(map.size(), 1);
    // The text breaks off in the middle of the second entry, after a complete first one.
    const QString broken = WriteFile(dir, "b.dat", "<S><Data name=\"A\"><Value>1</Value></Data><Data name=");
    EXPECT_FALSE(wizard::LoadDataFile(broken, map));
    // A failed load keeps what was read before the error, so false does not mean that the map is
    // unchanged.
    EXPECT_EQ(map.value("A"), "1");
}

TEST(WzGetDataFileValueById, IdThenFallbackThenEmpty) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "drv.dat",
                                   "<L><Data name=\"3\"><Value>Three</Value></Data>"
                                   "<Data name=\"Default\"><Value>Dflt</Value></Data></L>");
    // The id is looked up as text, 3 as "3". Id 4 has no entry and gets the one named by the
    // fallback, "Dflt"; with an empty fallback the answer is empty. The last row shows that an
    // absent file gives an empty text too, not the name of the fallback.
    const struct {
        int id;
        QString path;
        QString fallback;
        QString expected;
    } cases[] = {
        {3, path, "Default", "Three"},
        {4, path, "Default", "Dflt"},
        {4, path, "", ""},
        {3, dir.filePath("none.dat"), "Default", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wizard::GetDataFileValueById(c.id, c.path, c.fallback), c.expected) << c.id;
    }
}

TEST(WzTextHelpers, ReplaceTagsSlashesAndLineBreaks) {
    EXPECT_EQ(wizard::UnescapeNewLines("a\\nb\\nc"), "a\nb\nc");
    EXPECT_EQ(wizard::BackslashesToSlashes("C:\\a\\b.png"), "C:/a/b.png");
    // Both tags are replaced, in the folder and in the file name.
    EXPECT_EQ(wizard::ReplaceDriverTypeTag("doc\\%ID_DRVTYPE%\\%ID_DRVTYPE%.pdf", "Duvo"), "doc\\Duvo\\Duvo.pdf");
    // The tag is matched with its case, so the lower-case form stays as it is.
    EXPECT_EQ(wizard::ReplaceDriverTypeTag("x%id_drvtype%", "Duvo"), "x%id_drvtype%");
}

// Five printers on four ports, with two drivers of which only one is in the map of supported
// drivers, as type 3. The temporary root is a member, so it is in place before SetUp() adds the
// first record and goes away with the fixture.
class WzSpooler : public ::testing::Test {
protected:
    void SetUp() override {
        spl::DriverRecord driver;
        driver.name = "Kyvern Duvo Card Printer";
        ASSERT_EQ(spl::AddDriverRecord(driver), 0u);
        spl::DriverRecord other;
        other.name = "Other Printer";
        ASSERT_EQ(spl::AddDriverRecord(other), 0u);
        AddPort("IP_10.0.0.5", "TCPMON.DLL");
        AddPort("USB001", "USB");
        AddPort("LPT1:", "Local Port");
        // Same monitor as USB001 but a lower-case name: the printer on it is expected in none of
        // the lists below.
        AddPort("usb002", "USB");
        AddPrinter("Net", "Kyvern Duvo Card Printer", "IP_10.0.0.5");
        AddPrinter("Usb", "Kyvern Duvo Card Printer", "USB001");
        AddPrinter("Parallel", "Kyvern Duvo Card Printer", "LPT1:");
        AddPrinter("LowerUsb", "Kyvern Duvo Card Printer", "usb002");
        AddPrinter("Foreign", "Other Printer", "USB001");
        drivers_.insert("Kyvern Duvo Card Printer", 3);
    }
    void AddPort(const std::string& name, const std::string& monitor) {
        spl::PortRecord port;
        port.name = name;
        port.monitor = monitor;
        // Every port gets the same address, USB and parallel ones too, so the address cannot be
        // what tells the kinds apart.
        port.address = "127.0.0.1:9100";
        // A failure here leaves this helper only; SetUp() itself would go on.
        ASSERT_EQ(spl::AddPortRecord(port), 0u);
    }
    void AddPrinter(const std::string& name, const std::string& driver, const std::string& port) {
        spl::PrinterRecord printer;
        printer.name = name;
        printer.driver = driver;
        printer.port = port;
        ASSERT_EQ(spl::AddPrinterRecord(printer), 0u);
    }
    kyvtest::TempMachineRoot root_;
    wizard::DriverMap drivers_;
};

TEST_F(WzSpooler, SupportedPrintersByPortKind) {
    // The flags add up: each lets in its own kind of port, and with neither the list is empty
    // though the call still succeeds. "Parallel" is of neither kind, and "Foreign" is left out for
    // its driver, though it shares USB001 with "Usb".
    const struct {
        bool usb;
        bool network;
        QStringList expected;
    } cases[] = {
        {true, true, {"Net", "Usb"}},
        {true, false, {"Usb"}},
        {false, true, {"Net"}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        wizard::PrinterMap printers;
        ASSERT_TRUE(wizard::GetSupportedPrinters(printers, c.usb, c.network, drivers_));
        // The keys come out sorted by name, so the expected lists have to be in that order.
        EXPECT_EQ(printers.keys(), c.expected) << c.usb << c.network;
        for (int type : printers.values()) {
            EXPECT_EQ(type, 3);
        }
    }
    QStringList ports;
    ASSERT_TRUE(wizard::GetNetworkPorts(ports));
    EXPECT_EQ(ports, QStringList{"IP_10.0.0.5"});
}

TEST_F(WzSpooler, DriverTypeOfPrinters) {
    EXPECT_EQ(wizard::GetPrinterDriverType("Usb", drivers_), 3);
    // 0 stands both for a driver that is not in the map and for a printer that does not exist; a
    // caller cannot tell them apart.
    EXPECT_EQ(wizard::GetPrinterDriverType("Foreign", drivers_), 0);
    EXPECT_EQ(wizard::GetPrinterDriverType("Nobody", drivers_), 0);
}

TEST_F(WzSpooler, PrinterIdNeedsExactly82Bytes) {
    uint8_t buffer[wizard::kPrinterIdBytes] = {};
    // The printer exists, but no id has been stored for it yet.
    EXPECT_FALSE(wizard::ReadPrinterId("Usb", buffer));
    EXPECT_FALSE(wizard::ReadPrinterId("Nobody", buffer));

    // 40 characters and the terminator make 41 units of two bytes, which is the 82 bytes required.
    const std::u16string id = u"0123456789ABCDEF0123456789ABCDEF01234567";
    spl::PrinterDataValue value;
    value.key = "DsUser";
    value.name = "PrinterID";
    value.type = 1;
    value.data = platform::Utf16ToBytes(id, true);
    ASSERT_EQ(value.data.size(), 82u);
    ASSERT_EQ(spl::SetPrinterDataValue("Usb", value), 0u);
    ASSERT_TRUE(wizard::ReadPrinterId("Usb", buffer));
    EXPECT_EQ(std::memcmp(buffer, value.data.data(), 82), 0);

    // Five characters and the terminator are 12 bytes; a shorter id is refused, not padded.
    value.data = platform::Utf16ToBytes(u"SHORT", true);
    ASSERT_EQ(spl::SetPrinterDataValue("Net", value), 0u);
    EXPECT_FALSE(wizard::ReadPrinterId("Net", buffer));
}

TEST(WzCompanyRegistry, DwordOrZero) {
    kyvtest::TempMachineRoot root;
    namespace reg = platform::registry;
    // An absent value reads as 0, so it looks the same as a stored 0.
    EXPECT_EQ(wizard::ReadCompanyRegistryDword("KASWIZDEEPCLEAN"), 0u);
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", "KASWIZDEEPCLEAN", 7), 0u);
    EXPECT_EQ(wizard::ReadCompanyRegistryDword("KASWIZDEEPCLEAN"), 7u);
    // The 32-bit view is another key.
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Kyvern Duvo Printer", "Only32", 5, reg::View::Wow64_32),
              0u);
    // The value was written to the 32-bit view alone, and the helper does not look there.
    EXPECT_EQ(wizard::ReadCompanyRegistryDword("Only32"), 0u);
}

TEST(WzRunShellCommand, RunsProgramsAndStartsNothingElse) {
    kyvtest::TempMachineRoot root;
    QTemporaryDir dir;
    const QString made = dir.filePath("made");
    // The third argument asks to wait for the program, so the file is there when the next line
    // looks for it.
    ASSERT_TRUE(wizard::RunShellCommand("touch " + made, dir.path(), true, false));
    EXPECT_TRUE(QFileInfo::exists(made));

    // A shell operator in a command is refused rather than starting a second program.
    const QString second = dir.filePath("second");
    EXPECT_FALSE(wizard::RunShellCommand("touch " + dir.filePath("x") + " & touch " + second, "", true, false));
    // The return value alone would not show whether the second touch ran; the absent file does.
    EXPECT_FALSE(QFileInfo::exists(second));

    // "start" opens one target: an address with operators and quotes in it starts nothing else.
    const QString third = dir.filePath("third");
    // An operator after a plain word, after a closed pair of quotes and after a single quote that
    // is never opened: the way the target is quoted must not change the outcome.
    for (const QString& target :
         {"nothing-here & touch " + third, "\"nothing\" | touch " + third, "nothing\" && touch " + third}) {
        EXPECT_FALSE(wizard::RunShellCommand("start " + target, dir.path(), false, false)) << target.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(third));
}

// The installed function gets the command in place of the real runner, so no program starts.
TEST(WzRunShellCommand, SeamReceivesTheCommand) {
    QString seen;
    wizard::SetShellRunner([&](const QString& command, const QString&, bool wait, bool) {
        seen = command;
        // Returning the opposite of the wait flag tests two things at once: the call below passes
        // false and expects true, so both the flag and the result must get through.
        return !wait;
    });
    EXPECT_TRUE(wizard::RunShellCommand("start http://a/?b=1&c=2", "", false, false));
    // The "&" of the address arrives unchanged, as part of the command text.
    EXPECT_EQ(seen, "start http://a/?b=1&c=2");
    // The function refers to the local text, so it has to be removed before the test ends.
    wizard::SetShellRunner({});
}

} // namespace
