/*
 * Checks the service's small helpers: the text of a raw status, the current file time, decimal
 * parsing, registry numbers, and the printer and job calls. Where a helper works on stored state,
 * the test prepares that state through the platform layer and, for printer attributes and job
 * deletion, reads it back there, so the helper does not vouch for itself. The spooler tests share
 * a fixture that registers one offline printer under a temporary machine root; the registry test
 * makes a root of its own.
 */
#include "Utility/FileTime.h"
#include "Utility/RawStatusText.h"
#include "Utility/RegistryUtility.h"
#include "Utility/SpoolerUtility.h"
#include "Utility/TextUtility.h"

#include "TempMachineRoot.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <ctime>

namespace spl = platform::spooler;

namespace {

constexpr const char* kPrinter = "Duvo Utility";

class QuillonSvcSpoolerUtility : public ::testing::Test {
protected:
    // The printer record refers to the driver and the port by name, so both are added first. root_
    // is a member and so already exists when this runs.
    void SetUp() override {
        spl::DriverRecord driver;
        driver.name = "Kyvern Duvo Card Printer";
        ASSERT_EQ(spl::AddDriverRecord(driver), platform::kErrorSuccess);
        spl::PortRecord port;
        port.name = "IP_127.0.0.1";
        port.monitor = spl::kMonitorTcp;
        port.address = "127.0.0.1:9100";
        ASSERT_EQ(spl::AddPortRecord(port), platform::kErrorSuccess);
        spl::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = port.name;
        printer.attributes |= spl::kAttributeWorkOffline; // jobs stay queued
        ASSERT_EQ(spl::AddPrinterRecord(printer), platform::kErrorSuccess);
    }

    // Reads the record afresh on every call, so a check sees what the helper stored. A failed read
    // is reported, but the test goes on with a default record.
    uint32_t Attributes() {
        spl::PrinterRecord record;
        EXPECT_EQ(spl::GetPrinterRecord(kPrinter, &record), platform::kErrorSuccess);
        return record.attributes;
    }

    kyvtest::TempMachineRoot root_;
    const std::u16string name_ = utility::ToWideString(kPrinter);
};

} // namespace

TEST(QuillonSvcUtility, RawStatusTextAndFileTime) {
    printerstatus::RawStatus status{};
    // Byte i holds i, which shows the order, the leading zero and the upper case: byte 10 gives 0A
    // and byte 31 gives 1F.
    for (size_t i = 0; i < status.size(); ++i) {
        status[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(utility::FormatRawStatus(status), u"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
    // A byte with its top bit set must still give exactly two digits.
    status.fill(0xAB);
    std::u16string expected;
    for (size_t i = 0; i < status.size(); ++i) {
        expected += u"AB";
    }
    EXPECT_EQ(utility::FormatRawStatus(status), expected);

    // File time counts units of 100 ns, so 10000000 is one second. The clock behind std::time has
    // whole seconds only, hence the slack: now may lie up to one second before this value and must
    // be less than two seconds after it.
    const uint64_t before = utility::kFileTimeUnixEpoch + static_cast<uint64_t>(std::time(nullptr)) * 10000000ULL;
    const uint64_t now = utility::GetCurrentFileTime();
    EXPECT_GE(now + 10000000ULL, before);
    EXPECT_LT(now, before + 20000000ULL);
}

TEST(QuillonSvcUtility, DecimalParsingAsTheRunTimeReadsIt) {
    // Leading white space is skipped and parsing stops at the first character that is no digit, so
    // "  7x" gives 7. Text without a number gives 0, and a value out of range is clamped to the
    // nearest limit. The lowest limit is written as a subtraction because 2147483648 does not fit
    // in an int32_t.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"12", 12},
        {u"  7x", 7},
        {u"-3", -3},
        {u"+4", 4},
        {u"", 0},
        {u"abc", 0},
        {u"\n\t", 0},
        {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utility::ParseDecimal(c.first), c.second) << utility::ToNarrowString(c.first);
    }
}

TEST(QuillonSvcUtility, RegistryDwordTakesUpToFourBytes) {
    kyvtest::TempMachineRoot root;
    namespace reg = platform::registry;
    utility::RegistryKey key;
    EXPECT_FALSE(utility::OpenRegistryKey(reg::Root::LocalMachine, u"Software\\Absent", &key));
    // Does not fit a signed value: the same 32 bits read as int32_t are -2, which the helper must
    // return.
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Q", "D", 0xFFFFFFFE), platform::kErrorSuccess);
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, "Software\\Q", "S", "1"), platform::kErrorSuccess); // 4 bytes
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, "Software\\Q", "Long", "12"), platform::kErrorSuccess);
    ASSERT_TRUE(utility::OpenRegistryKey(reg::Root::LocalMachine, u"Software\\Q", &key));
    // 77 is a marker; it is set again below to show that a failed read leaves the caller's value
    // alone.
    int32_t value = 77;
    EXPECT_TRUE(utility::ReadRegistryDword(key, u"D", &value));
    EXPECT_EQ(value, -2);
    EXPECT_TRUE(utility::ReadRegistryDword(key, u"S", &value));
    // The text "1" is stored as two 16-bit units, 31 00 00 00 in bytes, which read as a
    // little-endian number is 0x31.
    EXPECT_EQ(value, 0x31);
    value = 77;
    // "12" with its terminator takes six bytes, more than a DWORD holds, so the read fails instead
    // of returning the first four.
    EXPECT_FALSE(utility::ReadRegistryDword(key, u"Long", &value));
    EXPECT_FALSE(utility::ReadRegistryDword(key, u"Absent", &value));
    EXPECT_EQ(value, 77);
}

TEST_F(QuillonSvcSpoolerUtility, AttributesAreSetAndClearedThroughTheLevel2Record) {
    EXPECT_EQ(utility::SetPrinterBidi(name_, 1), 1);
    EXPECT_NE(Attributes() & spl::kAttributeEnableBidi, 0u);
    EXPECT_EQ(utility::SetPrinterBidi(name_, 1), 1); // already set: written back unchanged
    EXPECT_NE(Attributes() & spl::kAttributeEnableBidi, 0u);
    EXPECT_EQ(utility::SetPrinterBidi(name_, 0), 1);
    EXPECT_EQ(Attributes() & spl::kAttributeEnableBidi, 0u);

    // The offline bit from SetUp is still there, so the edits above changed only the bidi bit.
    EXPECT_NE(Attributes() & spl::kAttributeWorkOffline, 0u);
    EXPECT_EQ(utility::SetPrinterOnline(name_), 1);
    EXPECT_EQ(Attributes() & spl::kAttributeWorkOffline, 0u);

    EXPECT_EQ(utility::SetPrinterBidi(u"No Such Printer", 1), 0);
    EXPECT_EQ(utility::SetPrinterOnline(u"No Such Printer"), 0);
}

TEST_F(QuillonSvcSpoolerUtility, JobInformationAndDeletion) {
    uint32_t jobId = 0;
    // The printer is offline, so the job stays queued long enough to be queried and deleted.
    ASSERT_EQ(spl::SubmitRawJob(kPrinter, "card.prn", {1, 2, 3}, &jobId), platform::kErrorSuccess);
    std::u16string machine, user, document;
    utility::GetJobInfo(&machine, &user, &document, name_, jobId);
    EXPECT_FALSE(machine.empty());
    EXPECT_FALSE(user.empty());
    EXPECT_EQ(document, u"card.prn");
    EXPECT_EQ(utility::IsJobDeleting(name_, jobId), 0);

    utility::DeleteJob(name_, jobId);
    spl::JobRecord record;
    EXPECT_NE(spl::GetJobRecord(jobId, &record), platform::kErrorSuccess);
    // A job that has left the spooler: three empty texts, not deleting.
    machine = user = document = u"stale";
    utility::GetJobInfo(&machine, &user, &document, name_, jobId);
    // The joined text is empty only if all three are, so every stale value must have been
    // overwritten.
    EXPECT_EQ(machine + user + document, u"");
    EXPECT_EQ(utility::IsJobDeleting(name_, jobId), 0);
    utility::DeleteJob(u"No Such Printer", jobId); // absorbed
}
