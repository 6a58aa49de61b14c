/*
 * Checks the flat text form of the key/value buffer, then its storage in a print queue's printer
 * data. The fixture registers a driver, a port and the queue "Card Queue" afresh for each storage
 * test. Stored reads the raw value through the printer API, past RegKeyValueBuffer, so that what
 * save wrote is judged separately from what load makes of it.
 */
#include "KyvernKeyValueBuffer.h"
#include "RegKeyValueBuffer.h"

#include "TempMachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Entries = std::map<std::string, std::string>;

// A std::string made from a plain literal ends at its first NUL, so the flat forms are joined with
// this one-character string instead.
const std::string kZero(1, '\0');

class KyvCoreRegBuffer : public ::testing::Test {
protected:
    // The queue record names the driver and the port, which are registered before it. ASSERT stops
    // the set-up at the first record that is refused.
    void SetUp() override {
        platform::spooler::DriverRecord driver;
        driver.name = "Kyvern Oravin";
        driver.manufacturer = "Kyvern";
        ASSERT_EQ(platform::spooler::AddDriverRecord(driver, true), 0u);
        platform::spooler::PortRecord port;
        port.name = "IP_127.0.0.1";
        port.monitor = platform::spooler::kMonitorTcp;
        port.address = "127.0.0.1:9100";
        ASSERT_EQ(platform::spooler::AddPortRecord(port, true), 0u);
        platform::spooler::PrinterRecord printer;
        printer.name = "Card Queue";
        printer.driver = "Kyvern Oravin";
        printer.port = "IP_127.0.0.1";
        ASSERT_EQ(platform::spooler::AddPrinterRecord(printer), 0u);
    }

    // The stored value's type and bytes; false when absent.
    bool Stored(const char16_t* value, uint32_t* type, std::string* bytes) {
        platform::PrinterHandle handle = nullptr;
        if (!platform::OpenPrinterW(u"Card Queue", &handle, nullptr)) {
            return false;
        }
        uint8_t data[4096];
        uint32_t needed = 0;
        const uint32_t error = platform::GetPrinterDataExW(handle, u"DsUser", value, type, data, sizeof data, &needed);
        platform::ClosePrinter(handle);
        // After a successful read needed is the value's byte count. On an error the buffer holds
        // nothing usable, so the text is made empty.
        bytes->assign(reinterpret_cast<const char*>(data), error == 0 ? needed : 0);
        return error == 0;
    }

    kyvtest::TempMachineRoot root_;
};

} // namespace

TEST(KyvCoreKeyValueBuffer, FlatForms) {
    const struct {
        std::string flat;
        Entries entries;
    } kCases[] = {
        {"a" + kZero + "1" + kZero + "b" + kZero + "2" + kZero, {{"a", "1"}, {"b", "2"}}},
        {"a" + kZero + "1", {}},                               // no NUL after the value: no entry
        {kZero + "1" + kZero, {}},                             // empty key
        {"a" + kZero + "1" + kZero + "a" + kZero + kZero, {}}, // a later empty value removes the key
        {"", {}},
        {"b" + kZero + "2" + kZero + "a" + kZero + "1" + kZero + "tail", {{"a", "1"}, {"b", "2"}}},
    };
    for (const auto& c : kCases) {
        kyvcore::KyvernKeyValueBuffer buffer;
        // This entry appears in none of the expected results: fromString must replace the old
        // entries, even when the flat text is empty.
        buffer.set("old", "x");
        buffer.fromString(c.flat);
        EXPECT_EQ(buffer.entries(), c.entries);
    }
    kyvcore::KyvernKeyValueBuffer buffer;
    buffer.fromString(kCases[0].flat);
    // The first case has its keys in order and nothing left over, so it must come back byte for
    // byte.
    EXPECT_EQ(buffer.toString(), kCases[0].flat);
    // An empty value removes the key, and get answers an empty text for a removed key just as for
    // an unknown one.
    buffer.set("a", "");
    EXPECT_EQ(buffer.get("a"), "");
    EXPECT_EQ(buffer.get("missing"), "");
    // An empty key is ignored. With "a" removed above, only "b" remains.
    buffer.set("", "v");
    EXPECT_EQ(buffer.entries(), (Entries{{"b", "2"}}));
    EXPECT_EQ(kyvcore::KyvernKeyValueBuffer().toString(), "");
}

TEST_F(KyvCoreRegBuffer, SavesAndLoadsTheStoredForm) {
    kyvcore::RegKeyValueBuffer buffer(u"Card Queue", u"PrinterInfos");
    // Never stored: true, entries kept.
    buffer.set("kept", "1");
    EXPECT_TRUE(buffer.load());
    EXPECT_EQ(buffer.get("kept"), "1");
    // Replaces the entry "kept", so only "model" is saved.
    buffer.fromString("model" + kZero + "3" + kZero);
    ASSERT_TRUE(buffer.save());
    uint32_t type = 0;
    std::string bytes;
    ASSERT_TRUE(Stored(u"PrinterInfos", &type, &bytes));
    EXPECT_EQ(type, platform::REG_MULTI_SZ);
    // "model", NUL, "3" and NUL are eight characters of two bytes each, 16 in all. The literal is
    // in two parts because \0 followed directly by 3 would be read as the single octal escape \03.
    EXPECT_EQ(bytes, std::string("m\0o\0d\0e\0l\0\0\0"
                                 "3\0\0\0",
                                 16));
    // A second object with no entries of its own, so what it holds after load can only come from
    // the queue.
    kyvcore::RegKeyValueBuffer other(u"Card Queue", u"PrinterInfos");
    ASSERT_TRUE(other.load());
    EXPECT_EQ(other.entries(), (Entries{{"model", "3"}}));

    // An empty buffer writes a value of zero bytes, which later loads refuse (keeping their entries).
    kyvcore::RegKeyValueBuffer empty(u"Card Queue", u"PrinterInfos");
    ASSERT_TRUE(empty.save());
    // The value still exists, now with no bytes; it is not the same as a value that was never
    // stored, for which load returns true.
    ASSERT_TRUE(Stored(u"PrinterInfos", &type, &bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(other.load());
    EXPECT_EQ(other.entries(), (Entries{{"model", "3"}}));

    // A value of another type is refused.
    platform::PrinterHandle handle = nullptr;
    platform::PRINTER_DEFAULTSW all{nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
    ASSERT_TRUE(platform::OpenPrinterW(u"Card Queue", &handle, &all));
    // The letter "a" and a terminator in UTF-16LE. The value has data and can be read, so load
    // gets as far as its type check and refuses it there.
    const uint8_t sz[] = {'a', 0, 0, 0};
    ASSERT_EQ(platform::SetPrinterDataExW(handle, u"DsUser", u"RibbonInfos", platform::REG_SZ, sz, sizeof sz), 0u);
    platform::ClosePrinter(handle);
    kyvcore::RegKeyValueBuffer ribbon(u"Card Queue", u"RibbonInfos");
    EXPECT_FALSE(ribbon.load());
    // A queue that does not exist.
    kyvcore::RegKeyValueBuffer missing(u"No Queue", u"PrinterInfos");
    EXPECT_FALSE(missing.load());
    EXPECT_FALSE(missing.save());
}

TEST_F(KyvCoreRegBuffer, AUserMayNotSave) {
    ::setenv("KYVERN_AS_USER", "1", 1);
    kyvcore::RegKeyValueBuffer buffer(u"Card Queue", u"CleaningInfos");
    buffer.set("duvoCount", "5");
    // Both results are kept in variables and checked only after the environment variable is
    // removed, so the checks run with the environment restored.
    const bool saved = buffer.save();
    const bool loaded = buffer.load(); // reading stays open to every user
    ::unsetenv("KYVERN_AS_USER");
    EXPECT_FALSE(saved);
    // The failed save stored nothing, so this true comes from the path for a missing value: the
    // queue could be opened for reading without full access.
    EXPECT_TRUE(loaded);
}
