// SetPrinterWatch against the spooler: the printer's bidi attribute is set and cleared, nothing else of the
// printer changes, and the failures leave the printer as it was.
#include "TempMachineRoot.h"
#include "ToolRunner.h"

#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform::spooler;
using tooltest::RunTool;
using tooltest::ToolResult;

namespace {

// The tests share this one printer; it also holds a space, so the tool has to take the name as a
// single argument.
constexpr const char* kPrinter = "Card Printer";

class SetPrinterWatchTest : public ::testing::Test {
protected:
    // Clears KYVERN_AS_USER so that a value inherited from the shell cannot turn the runs into
    // those of an ordinary user; the last test sets it for one run. The driver and port records
    // are added before the printer record, which refers to both by name.
    void SetUp() override {
        ::unsetenv("KYVERN_AS_USER");
        DriverRecord driver;
        driver.name = "Kyvern Duvo Card Printer";
        ASSERT_EQ(AddDriverRecord(driver), platform::kErrorSuccess);
        PortRecord port;
        port.name = "IP_127.0.0.1";
        port.monitor = kMonitorTcp;
        port.address = "127.0.0.1:9100";
        ASSERT_EQ(AddPortRecord(port), platform::kErrorSuccess);
        PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = port.name;
        printer.comment = "front desk";
        // The bidi bit is left out here, so that setting it makes a visible difference.
        printer.attributes = kAttributeQueued | kAttributeLocal | kAttributeWorkOffline;
        ASSERT_EQ(AddPrinterRecord(printer), platform::kErrorSuccess);
        // Read back from the spooler rather than copied from the local record, since datatype and
        // status are not set above and have to be compared with what the spooler itself returns.
        before_ = Record();
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. If the read fails, the test is marked as failed and goes on with
    // a default record.
    PrinterRecord Record() {
        PrinterRecord record;
        EXPECT_EQ(GetPrinterRecord(kPrinter, &record), platform::kErrorSuccess);
        return record;
    }

    // Everything but the attributes is as it was before the test.
    void ExpectOnlyAttributesChanged(uint32_t attributes) {
        const PrinterRecord now = Record();
        EXPECT_EQ(now.attributes, attributes);
        EXPECT_EQ(now.driver, before_.driver);
        EXPECT_EQ(now.port, before_.port);
        EXPECT_EQ(now.comment, before_.comment);
        EXPECT_EQ(now.datatype, before_.datatype);
        EXPECT_EQ(now.status, before_.status);
    }

    kyvtest::TempMachineRoot root_;
    PrinterRecord before_;
};

} // namespace

TEST_F(SetPrinterWatchTest, SetsAndClearsTheBidiAttribute) {
    const uint32_t base = kAttributeQueued | kAttributeLocal | kAttributeWorkOffline;
    ToolResult r = RunTool("SetPrinterWatch", {"1", kPrinter});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    ExpectOnlyAttributesChanged(base | kAttributeEnableBidi);

    // Already supervised: written back unchanged.
    EXPECT_EQ(RunTool("SetPrinterWatch", {"1", kPrinter}).exitCode, 0);
    ExpectOnlyAttributesChanged(base | kAttributeEnableBidi);

    EXPECT_EQ(RunTool("SetPrinterWatch", {"0", kPrinter}).exitCode, 0);
    ExpectOnlyAttributesChanged(base);
    // Three zeros still count as the number 0, and clearing a bit that is already clear succeeds.
    EXPECT_EQ(RunTool("SetPrinterWatch", {"000", kPrinter}).exitCode, 0);
    ExpectOnlyAttributesChanged(base);

    // Any number other than 0 switches on.
    EXPECT_EQ(RunTool("SetPrinterWatch", {"7", kPrinter}).exitCode, 0);
    ExpectOnlyAttributesChanged(base | kAttributeEnableBidi);
}

TEST_F(SetPrinterWatchTest, FailuresEndWithOneAndChangeNothing) {
    // The bit is switched on first because most of the failing calls below ask for 0: one that
    // failed but cleared the bit all the same would show in the final check.
    ASSERT_EQ(ChangePrinterAttributes(kPrinter, kAttributeEnableBidi, 0), platform::kErrorSuccess);
    const uint32_t attributes = Record().attributes;
    const std::vector<std::vector<std::string>> cases = {
        {}, {"0"}, {"0", kPrinter, "extra"}, {"off", kPrinter}, {"-1", kPrinter}, {"0", "No Such Printer"}};
    for (const auto& args : cases) {
        ToolResult r = RunTool("SetPrinterWatch", args);
        EXPECT_EQ(r.exitCode, 1) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(r.err.empty());
    }
    // An ordinary user gets no full access to the printer.
    ToolResult r = RunTool("SetPrinterWatch", {"0", kPrinter}, 20000, {{"KYVERN_AS_USER", "1"}});
    EXPECT_EQ(r.exitCode, 1);
    // 5 is the Windows code for access denied.
    EXPECT_NE(r.err.find("full access (5)"), std::string::npos) << r.err;
    // One check after all the runs is enough, as no run in between sets the bit again.
    ExpectOnlyAttributesChanged(attributes);
}
