/*
 * Tests the sync buffer in two settings. The plain tests work in memory and cover the order of
 * pairs, key lookup, the size limit, raw copies, the invalid state and the reference count. The
 * PrinterSettingsSyncSpooler tests open a printer registered for the test and take lists through
 * Save and Load, using SetRaw and GetRaw to plant and inspect values without the class under test.
 * Both concrete types appear, as they share one implementation.
 */
#include "intersettings/PrinterSettingsSync.h"
#include "intersettings/QL1SettingsSync.h"

#include "TempMachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>
#include <memory>

using intersettings::IPrinterSettingsSync;
using intersettings::PrinterSettingsSync;
using intersettings::QL1SettingsSync;

namespace {

constexpr int kBufferSize = intersettings::SettingsSyncBuffer::kBufferSize;

// The pairs of the buffer in order, read back through WriteToBuffer.
std::vector<std::pair<std::string, std::string>> Pairs(IPrinterSettingsSync& sync) {
    // As large as the sync's own array, which is enough for any list: WriteToBuffer wants more
    // room than the used size, and that is at most one byte less.
    std::vector<uint8_t> bytes(kBufferSize);
    int size = kBufferSize;
    EXPECT_TRUE(sync.WriteToBuffer(bytes.data(), &size));
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t at = 0;
    // Stops at the list's final zero: with 9 bytes used, two pairs of 4 bytes bring at to 8, and 8
    // + 1 is no longer below 9.
    while (at + 1 < static_cast<size_t>(size)) {
        std::string key(reinterpret_cast<const char*>(bytes.data() + at));
        at += key.size() + 1;
        std::string value(reinterpret_cast<const char*>(bytes.data() + at));
        at += value.size() + 1;
        pairs.emplace_back(key, value);
    }
    return pairs;
}

using PairList = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST(PrinterSettingsSync, PairsKeepTheirOrderAndAChangedPairMovesToTheEnd) {
    PrinterSettingsSync sync;
    EXPECT_EQ(sync.GetUsedSize(), 1);
    EXPECT_EQ(sync.GetRefCount(), 0);
    EXPECT_TRUE(sync.AddValue("GDuplexType", "1"));
    EXPECT_TRUE(sync.AddValue("IGDuplexPreset", "10"));
    EXPECT_TRUE(sync.AddValue("FBlackManagement", ""));
    // One final zero, then key, value and two terminators for each pair: 11 + 1 + 2 = 14, 14 + 2 +
    // 2 = 18 and 16 + 0 + 2 = 18.
    EXPECT_EQ(sync.GetUsedSize(), 1 + 14 + 18 + 18);
    EXPECT_STREQ(sync.GetValue("IGDuplexPreset"), "10");
    EXPECT_STREQ(sync.GetValue("FBlackManagement"), "");
    // Keys are case-sensitive, so the lowercase spelling is a different, absent key.
    EXPECT_EQ(sync.GetValue("gduplextype"), nullptr);

    EXPECT_TRUE(sync.SetValue("GDuplexType", "2"));
    EXPECT_EQ(Pairs(sync), (PairList{{"IGDuplexPreset", "10"}, {"FBlackManagement", ""}, {"GDuplexType", "2"}}));
    EXPECT_TRUE(sync.SetValue("New", "v"));
    EXPECT_EQ(Pairs(sync).back(), (std::pair<std::string, std::string>{"New", "v"}));

    EXPECT_TRUE(sync.RemoveValue("IGDuplexPreset"));
    EXPECT_TRUE(sync.RemoveValue("absent"));
    EXPECT_EQ(Pairs(sync), (PairList{{"FBlackManagement", ""}, {"GDuplexType", "2"}, {"New", "v"}}));

    sync.Clear();
    EXPECT_EQ(sync.GetUsedSize(), 1);
    EXPECT_TRUE(Pairs(sync).empty());
}

TEST(PrinterSettingsSync, ValuesAreNeverTakenForKeys) {
    QL1SettingsSync sync;
    // The text b is now both the value of the first pair and the key of the second, so a search
    // that looked at every text would stop at the wrong one.
    ASSERT_TRUE(sync.AddValue("a", "b"));
    ASSERT_TRUE(sync.AddValue("b", "c"));
    EXPECT_STREQ(sync.GetValue("b"), "c");
    EXPECT_EQ(sync.GetValue("c"), nullptr);
    ASSERT_TRUE(sync.RemoveValue("b"));
    EXPECT_EQ(sync.GetValue("b"), nullptr) << "the value b of key a is not a key";
    EXPECT_STREQ(sync.GetValue("a"), "b");
    EXPECT_EQ(sync.GetValue(""), nullptr) << "the list's final zero is no key";
    EXPECT_EQ(sync.GetValue(nullptr), nullptr);
}

// The list ends in a zero inside the 16256-byte buffer with one byte to spare: a pair that would bring the
// used size to 16256 is refused, and refused means false with nothing changed.
TEST(PrinterSettingsSync, FullBuffer) {
    PrinterSettingsSync sync;
    // used 1 + key 1 + value v + 2 terminators.
    const int fits = kBufferSize - 1 - 1 - 2 - 1; // brings the used size to 16255
    // fits is 16251. One byte more would make the used size 1 + 1 + 16252 + 2 = 16256, the first
    // size that is refused.
    EXPECT_FALSE(sync.AddValue("k", std::string(fits + 1, 'v').c_str()));
    EXPECT_EQ(sync.GetUsedSize(), 1);
    ASSERT_TRUE(sync.AddValue("k", std::string(fits, 'v').c_str()));
    EXPECT_EQ(sync.GetUsedSize(), kBufferSize - 1);
    // Even an empty value costs its key and two terminators, 3 bytes here, and the list has none
    // left to give.
    EXPECT_FALSE(sync.AddValue("x", ""));

    // A full list: replacing a pair by a longer one is refused and keeps the old pair; by one that fits once
    // the old pair is gone, accepted.
    EXPECT_FALSE(sync.SetValue("k", std::string(fits + 1, 'w').c_str()));
    EXPECT_EQ(std::string(sync.GetValue("k")), std::string(fits, 'v'));
    EXPECT_EQ(sync.GetUsedSize(), kBufferSize - 1);
    // The old pair takes 1 + 16251 + 2 = 16254 bytes, so the size is worked out as 16255 - 16254 +
    // 16254 = 16255 and passes.
    EXPECT_TRUE(sync.SetValue("k", std::string(fits, 'w').c_str()));
    EXPECT_EQ(std::string(sync.GetValue("k")), std::string(fits, 'w'));
    // An absent key frees nothing: 16255 + 5 + 1 + 2 is over the limit.
    EXPECT_FALSE(sync.SetValue("other", "1"));
    EXPECT_EQ(sync.GetValue("other"), nullptr);
}

TEST(PrinterSettingsSync, RawBufferInAndOut) {
    PrinterSettingsSync sync;
    // Two pairs of 4 bytes and the final zero, 9 bytes in all.
    const uint8_t list[] = {'k', 0, 'v', 0, 'x', 0, 'y', 0, 0};
    ASSERT_TRUE(sync.ReadFromBuffer(list, sizeof(list)));
    EXPECT_EQ(sync.GetUsedSize(), 9);
    EXPECT_STREQ(sync.GetValue("x"), "y");

    uint8_t out[9];
    int size = 9;
    EXPECT_FALSE(sync.WriteToBuffer(out, &size)) << "the destination must be larger than the used size";
    EXPECT_EQ(size, 0);
    uint8_t larger[12];
    size = 12;
    ASSERT_TRUE(sync.WriteToBuffer(larger, &size));
    EXPECT_EQ(size, 9);
    // The last three zeros come from WriteToBuffer, which clears the whole destination before it
    // copies the 9 used bytes.
    EXPECT_EQ(std::vector<uint8_t>(larger, larger + 12),
              (std::vector<uint8_t>{'k', 0, 'v', 0, 'x', 0, 'y', 0, 0, 0, 0, 0}));

    std::vector<uint8_t> tooLong(kBufferSize, 0);
    EXPECT_FALSE(sync.ReadFromBuffer(tooLong.data(), kBufferSize));
    EXPECT_EQ(sync.GetUsedSize(), 0);
    // Content is not inspected: 16255 zeros are accepted at the largest permitted length, which
    // also makes the buffer valid again after the refusal above.
    EXPECT_TRUE(sync.ReadFromBuffer(tooLong.data(), kBufferSize - 1));
    // Length 0 invalidates the buffer, which is the state the checks below start from.
    EXPECT_FALSE(sync.ReadFromBuffer(list, 0));

    // An invalid buffer takes no pair; only its save fails.
    EXPECT_EQ(sync.GetUsedSize(), 0);
    EXPECT_TRUE(sync.AddValue("k", "v"));
    EXPECT_TRUE(sync.SetValue("k", "v"));
    EXPECT_EQ(sync.GetUsedSize(), 0);
    EXPECT_EQ(sync.GetValue("k"), nullptr);
    // Null arguments are checked before the invalid state, so they answer false even here.
    EXPECT_FALSE(sync.AddValue(nullptr, "v"));
    EXPECT_FALSE(sync.SetValue("k", nullptr));
}

TEST(PrinterSettingsSync, ReferenceCountOnlyCounts) {
    // The unique_ptr owns the object; the count left at 1 when the test ends has no part in its
    // deletion.
    auto sync = std::make_unique<QL1SettingsSync>();
    sync->AddRef();
    sync->AddRef();
    EXPECT_EQ(sync->GetRefCount(), 2);
    // The first of two holders to go releases its reference; the buffer stays for the second.
    sync->Release();
    EXPECT_EQ(sync->GetRefCount(), 1);
    EXPECT_TRUE(sync->AddValue("still", "usable"));
}

// Gives each test an open printer whose driver, port and printer records are registered in SetUp.
// The handle has full access, since the tests write printer data as well as read it.
class PrinterSettingsSyncSpooler : public ::testing::Test {
protected:
    void SetUp() override {
        platform::spooler::DriverRecord driver;
        driver.name = "Kyvern Test Driver";
        ASSERT_EQ(platform::spooler::AddDriverRecord(driver), 0u);
        platform::spooler::PortRecord port;
        port.name = "TESTPORT:";
        port.monitor = platform::spooler::kMonitorLocal;
        ASSERT_EQ(platform::spooler::AddPortRecord(port), 0u);
        platform::spooler::PrinterRecord printer;
        printer.name = "Sync Printer";
        printer.driver = driver.name;
        printer.port = port.name;
        ASSERT_EQ(platform::spooler::AddPrinterRecord(printer), 0u);
        platform::PRINTER_DEFAULTSA defaults{nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
        ASSERT_TRUE(platform::OpenPrinterA("Sync Printer", &printer_, &defaults));
    }
    void TearDown() override {
        // Still null when an assertion ended SetUp before the printer was opened; TearDown runs in
        // that case too.
        if (printer_ != nullptr) {
            platform::ClosePrinter(printer_);
        }
    }

    uint32_t SetRaw(const char* name, uint32_t type, const std::vector<uint8_t>& data) {
        return platform::SetPrinterDataExA(printer_, "DsUser", name, type, data.data(),
                                           static_cast<uint32_t>(data.size()));
    }
    uint32_t GetRaw(const char* name, std::vector<uint8_t>* data) {
        uint32_t type = 0;
        uint32_t needed = 0;
        // Larger than the longest value stored here, 20000 bytes, so GetRaw can return one that
        // Load has to refuse.
        data->assign(32768, 0);
        uint32_t error = platform::GetPrinterDataExA(printer_, "DsUser", name, &type, data->data(),
                                                     static_cast<uint32_t>(data->size()), &needed);
        // Cut to the stored length, or to nothing after an error, so a comparison does not see the
        // zeros of the oversized buffer.
        data->resize(error == 0 ? needed : 0);
        return error;
    }

    // A member, so it exists before SetUp and is destroyed after TearDown has closed the handle.
    kyvtest::TempMachineRoot root_;
    platform::PrinterHandle printer_ = nullptr;
};

TEST_F(PrinterSettingsSyncSpooler, SaveAndLoadAMultiString) {
    PrinterSettingsSync written;
    ASSERT_TRUE(written.AddValue("GDuplexType", "1"));
    // The value holds bytes above 0x7F, UTF-8 for two accented letters, which must come back
    // unchanged.
    ASSERT_TRUE(written.AddValue("IGDuplexPreset", "\xc3\xa9t\xc3\xa9"));
    ASSERT_TRUE(written.Save(printer_, "QLSettings"));

    PrinterSettingsSync read;
    ASSERT_TRUE(read.Load(printer_, "QLSettings"));
    EXPECT_EQ(Pairs(read), Pairs(written));
    EXPECT_EQ(read.GetUsedSize(), written.GetUsedSize());

    uint32_t type = 0;
    uint32_t needed = 0;
    uint8_t probe[4];
    // Called with a buffer size of 0, because the check below needs the type of the stored value
    // and not its data.
    platform::GetPrinterDataExA(printer_, "DsUser", "QLSettings", &type, probe, 0, &needed);
    EXPECT_EQ(type, static_cast<uint32_t>(platform::registry::ValueType::MultiString));
}

TEST_F(PrinterSettingsSyncSpooler, LoadEdges) {
    PrinterSettingsSync sync;
    // Without this pair the next check would prove little: Load has to bring the used size from 5
    // back to 1.
    ASSERT_TRUE(sync.AddValue("k", "v"));
    EXPECT_TRUE(sync.Load(printer_, "Absent")) << "an absent value is an empty list";
    EXPECT_EQ(sync.GetUsedSize(), 1);

    // A single zero byte is a stored list without pairs, and loads like an absent value.
    ASSERT_EQ(SetRaw("Empty", 7, {0}), 0u);
    EXPECT_TRUE(sync.Load(printer_, "Empty"));
    EXPECT_EQ(sync.GetUsedSize(), 1);

    // 20000 bytes are more than the 16256 of the buffer, so Load fails and leaves it invalid.
    ASSERT_EQ(SetRaw("Huge", 3, std::vector<uint8_t>(20000, 'x')), 0u);
    EXPECT_FALSE(sync.Load(printer_, "Huge"));
    EXPECT_EQ(sync.GetUsedSize(), 0);
    // What was changed after the failed load is not written over the value that could not be read.
    EXPECT_TRUE(sync.SetValue("k", "v"));
    EXPECT_FALSE(sync.Save(printer_, "Huge"));
    std::vector<uint8_t> stored;
    ASSERT_EQ(GetRaw("Huge", &stored), 0u);
    EXPECT_EQ(stored, std::vector<uint8_t>(20000, 'x'));

    ASSERT_EQ(SetRaw("Exact", 3, std::vector<uint8_t>(kBufferSize, 0)), 0u);
    EXPECT_FALSE(sync.Load(printer_, "Exact")) << "a value that fills the whole buffer leaves no final zero";

    EXPECT_FALSE(sync.Load(nullptr, "QLSettings"));
    EXPECT_FALSE(sync.Load(printer_, nullptr));
    // The failed load left the buffer invalid, which alone would make Save fail; after Clear the
    // null arguments are the reason.
    sync.Clear();
    EXPECT_FALSE(sync.Save(nullptr, "QLSettings"));
    EXPECT_FALSE(sync.Save(printer_, nullptr));
}

TEST_F(PrinterSettingsSyncSpooler, SaveReplacesAValueOfAnotherType) {
    // Plants a four-byte value of another type under the name. The test accepts either way Save
    // has of replacing it, directly or through the plain text value first, and judges by what Load
    // reads back.
    ASSERT_EQ(SetRaw("UISettings", 4, {1, 0, 0, 0}), 0u);
    QL1SettingsSync sync;
    ASSERT_TRUE(sync.AddValue("UIStandbyInfo1", "0"));
    ASSERT_TRUE(sync.Save(printer_, "UISettings"));
    QL1SettingsSync read;
    ASSERT_TRUE(read.Load(printer_, "UISettings"));
    EXPECT_STREQ(read.GetValue("UIStandbyInfo1"), "0");
}
