/*
 * Exercises the stored printer ID reader against the platform's spooler functions. Tests that need
 * a printer first set up a TempMachineRoot, then call PrepareMachineRoot and AddPrinter, in that
 * order; Store then writes a value through a handle and the reader fetches it by printer name. The
 * last test calls the decoder directly and needs no spooler at all.
 */
#include "centrepipes/StoredPrinterId.h"

#include "TempMachineRoot.h"

#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using centrepipes::ReadStoredPrinterId;
using centrepipes::StoredPrinterId;
using Found = StoredPrinterId::Found;

const std::u16string kPrinter = u"Id Printer";

// Registers the driver and the port before the printer record that refers to both by name. A
// failed ASSERT leaves only this helper, not the test that called it.
void AddPrinter() {
    namespace sp = platform::spooler;
    sp::DriverRecord driver;
    driver.name = "Kyvern Test Driver";
    ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
    sp::PortRecord port;
    port.name = "IP_127.0.0.1";
    port.monitor = sp::kMonitorTcp;
    port.address = "127.0.0.1";
    ASSERT_EQ(sp::AddPortRecord(port), 0u);
    sp::PrinterRecord record;
    record.name = platform::Utf16ToUtf8(kPrinter);
    record.driver = driver.name;
    record.port = port.name;
    ASSERT_EQ(sp::AddPrinterRecord(record), 0u);
}

// Asks for all access because use access, which suffices for the reader, does not allow printer
// data to be written. The key and value names are spelt out here, so a changed constant in the
// reader would show as a missing value.
void Store(uint32_t type, const std::vector<uint8_t>& bytes) {
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ALL_ACCESS};
    platform::PrinterHandle handle = nullptr;
    ASSERT_TRUE(platform::OpenPrinterW(kPrinter.c_str(), &handle, &defaults));
    // EXPECT and not ASSERT, so that the handle is still closed when the write fails.
    EXPECT_EQ(platform::SetPrinterDataExW(handle, u"DsUser", u"PrinterID", type, bytes.data(),
                                          static_cast<uint32_t>(bytes.size())),
              0u);
    platform::ClosePrinter(handle);
}

// The terminator adds two bytes: 40 digits give 82 bytes with it and 80 without.
std::vector<uint8_t> Text(const std::u16string& text, bool terminate = true) {
    return platform::Utf16ToBytes(text, terminate);
}

TEST(StoredPrinterId, MissingPrinterOrValue) {
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(platform::PrepareMachineRoot());

    StoredPrinterId none = ReadStoredPrinterId(u"No Such Printer");
    EXPECT_EQ(none.found, Found::kMissing);
    EXPECT_EQ(none.error, platform::kErrorInvalidPrinterName);
    // The cast picks the overload by name; a bare nullptr would also convert to a printer handle.
    EXPECT_EQ(ReadStoredPrinterId(static_cast<const char16_t*>(nullptr)).found, Found::kMissing);

    AddPrinter();
    // The printer now exists but has no value. The result is kMissing as before, and only the
    // error tells the two cases apart.
    StoredPrinterId missing = ReadStoredPrinterId(kPrinter.c_str());
    EXPECT_EQ(missing.found, Found::kMissing);
    EXPECT_EQ(missing.error, platform::kErrorFileNotFound);
    EXPECT_TRUE(missing.text.empty());
    EXPECT_FALSE(missing.IsHexadecimalId());
}

TEST(StoredPrinterId, TellsSizeTextAndDigitsOfWhatIsStored) {
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(platform::PrepareMachineRoot());
    AddPrinter();

    // Mixes upper and lower case, since both count as hexadecimal digits.
    const std::u16string id40 = u"0123456789ABCDEFabcdef0123456789ABCDEF01";
    // The size decides found, the characters decide hexadecimal, and the type decides neither, as
    // the binary row shows. The 41-digit row expects size 84 but no text, because the value does
    // not fit the reader's 82-byte buffer.
    const struct {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> bytes;
        Found found;
        uint32_t size;
        std::u16string text; // what was read, up to its terminator
        bool hexadecimal;
    } cases[] = {
        {"40 digits", platform::REG_SZ, Text(id40), Found::kId, 82, id40, true},
        {"39 digits", platform::REG_SZ, Text(id40.substr(0, 39)), Found::kWrongSize, 80, id40.substr(0, 39), false},
        {"41 digits", platform::REG_SZ, Text(id40 + u"2"), Found::kWrongSize, 84, u"", false},
        {"40 digits, no terminator", platform::REG_SZ, Text(id40, false), Found::kWrongSize, 80, id40, false},
        {"not hexadecimal", platform::REG_SZ, Text(std::u16string(39, u'7') + u"G"), Found::kId, 82,
         std::u16string(39, u'7') + u"G", false},
        {"short text in 82 bytes", platform::REG_SZ,
         [] {
             std::vector<uint8_t> bytes = Text(u"AB");
             // "AB" with its terminator takes 6 bytes and zeros fill the rest. The size alone
             // makes this kId, but the hexadecimal test fails at the third unit, which is zero.
             bytes.resize(82, 0);
             return bytes;
         }(),
         Found::kId, 82, u"AB", false},
        {"binary value", platform::REG_BINARY, Text(id40), Found::kId, 82, id40, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each row replaces the value stored by the row before it on the same printer.
        Store(entry.type, entry.bytes);
        const StoredPrinterId read = ReadStoredPrinterId(kPrinter.c_str());
        EXPECT_EQ(read.found, entry.found);
        EXPECT_EQ(read.type, entry.type);
        EXPECT_EQ(read.size, entry.size);
        EXPECT_EQ(read.text, entry.text);
        EXPECT_EQ(read.IsHexadecimalId(), entry.hexadecimal);
        if (entry.size <= centrepipes::kPrinterIdValueBytes) {
            EXPECT_EQ(read.bytes, entry.bytes);
        } else {
            EXPECT_TRUE(read.bytes.empty());
        }
    }
}

TEST(StoredPrinterId, DecodesAValueReadWhole) {
    // A value read whole (not through an 82-byte buffer) is judged by the same rule.
    const std::vector<uint8_t> longer = Text(std::u16string(41, u'A'));
    // Here 84 bytes arrive with success instead of kErrorMoreData, so it is the size comparison
    // that must find them wrong and drop them.
    StoredPrinterId read = centrepipes::DecodeStoredPrinterId(platform::kErrorSuccess, platform::REG_SZ, longer.data(),
                                                              static_cast<uint32_t>(longer.size()));
    EXPECT_EQ(read.found, Found::kWrongSize);
    EXPECT_TRUE(read.bytes.empty());
    // An error other than kErrorMoreData counts as missing, even though the size 0 is also not 82.
    EXPECT_EQ(centrepipes::DecodeStoredPrinterId(platform::kErrorAccessDenied, 0, nullptr, 0).found, Found::kMissing);
}

} // namespace
