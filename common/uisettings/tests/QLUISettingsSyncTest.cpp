/*
 * Checks the settings buffer in two groups. The first works in memory alone: key lookup, the order
 * of pairs after a change, the 8192-byte limit and refused additions. The second goes through a
 * spooler printer and compares stored bytes with an encoding built by the test helpers, then loads
 * lists that are absent, too large, empty or cut short. The used size tells the states apart: 2
 * means an empty valid list, 0 an invalid buffer.
 */
#include "uisettings/QLUISettingsSync.h"

#include "PrinterDataTestSupport.h"

using printerdatatest::Bytes;
using printerdatatest::Decode;
using printerdatatest::Encode;
using printerdatatest::Pairs;
using uisettings::QLUISettingsSync;

namespace {

// Reads the pairs from the raw used bytes rather than through GetValue, so the order of pairs and
// leftovers of removed ones show up too.
Pairs ListOf(const QLUISettingsSync& sync) {
    Bytes bytes(sync.GetUsedSize());
    sync.CopyUsedBytes(bytes.data());
    return Decode(bytes);
}

} // namespace

TEST(QLUISettingsSync, KeysAreFoundOnlyAtKeyPositionsAndExactly) {
    QLUISettingsSync sync;
    ASSERT_TRUE(sync.AddValue(u"UIStandbyInfo1", u"UIStandbyInfo2"));
    EXPECT_EQ(sync.GetValue(u"UIStandbyInfo2"), nullptr) << "a value equal to the key is not a key";
    EXPECT_EQ(sync.GetValue(u"uistandbyinfo1"), nullptr) << "keys are case-sensitive";
    ASSERT_NE(sync.GetValue(u"UIStandbyInfo1"), nullptr);
    EXPECT_EQ(std::u16string(sync.GetValue(u"UIStandbyInfo1")), u"UIStandbyInfo2");
}

TEST(QLUISettingsSync, SetValueMovesThePairToTheEndAndRemoveOfAnAbsentKeyChangesNothing) {
    QLUISettingsSync sync;
    ASSERT_TRUE(sync.AddValue(u"A", u"1"));
    ASSERT_TRUE(sync.AddValue(u"B", u""));
    ASSERT_TRUE(sync.AddValue(u"C", u"3"));
    ASSERT_TRUE(sync.SetValue(u"A", u"9"));
    // The changed pair goes behind "C" instead of keeping its place, so code that depends on list
    // order must expect a change to reorder it.
    EXPECT_EQ(ListOf(sync), (Pairs{{u"B", u""}, {u"C", u"3"}, {u"A", u"9"}}));
    EXPECT_TRUE(sync.RemoveValue(u"Z"));
    ASSERT_TRUE(sync.RemoveValue(u"B"));
    EXPECT_EQ(ListOf(sync), (Pairs{{u"C", u"3"}, {u"A", u"9"}}));
    // Each of the four texts is one unit and its NUL, so 8 units and the final NUL make 18 bytes;
    // nothing of "B" is left behind.
    EXPECT_EQ(sync.GetUsedSize(), 2 * (2 + 2 + 2 + 2) + 2);
}

TEST(QLUISettingsSync, AListStaysBelow8192Bytes) {
    // Key "K" and a value of n units: the list uses 2 * (1 + 1 + n + 1) + 2 = 2n + 8 bytes.
    struct Case {
        int valueUnits;
        bool added;
    };
    // 4091 units give 8190 bytes, the largest even size below the limit, while 4092 give exactly
    // 8192 and are refused. A refused addition leaves the empty list at 2 bytes.
    for (Case c : {Case{4090, true}, Case{4091, true}, Case{4092, false}, Case{5000, false}}) {
        QLUISettingsSync sync;
        std::u16string value(c.valueUnits, u'v');
        EXPECT_EQ(sync.AddValue(u"K", value.c_str()), c.added) << c.valueUnits;
        EXPECT_EQ(sync.GetUsedSize(), c.added ? 2 * c.valueUnits + 8 : 2) << c.valueUnits;
    }
    QLUISettingsSync full;
    ASSERT_TRUE(full.AddValue(u"K", std::u16string(4090, u'f').c_str()));
    ASSERT_EQ(full.GetUsedSize(), 8188);
    EXPECT_FALSE(full.AddValue(u"", u"")) << "a pair of two empty texts would reach 8192";
    EXPECT_EQ(full.GetUsedSize(), 8188);
}

TEST(QLUISettingsSync, AValueThatDoesNotFitKeepsTheStoredPair) {
    QLUISettingsSync sync;
    ASSERT_TRUE(sync.AddValue(u"A", u"1"));
    ASSERT_TRUE(sync.AddValue(u"B", u"2"));
    // The value alone takes 8192 bytes. SetValue must not lose the old pair when the new one is
    // refused, and the pair must keep its place at the front.
    std::u16string huge(4096, u'x');
    EXPECT_FALSE(sync.SetValue(u"A", huge.c_str()));
    EXPECT_EQ(ListOf(sync), (Pairs{{u"A", u"1"}, {u"B", u"2"}}));
}

class QLUISettingsSyncSpooler : public printerdatatest::PrinterFixture {};

TEST_F(QLUISettingsSyncSpooler, AbsentValueLeavesTheBufferInvalid) {
    QLUISettingsSync sync;
    EXPECT_FALSE(sync.Load(printer_, u"UIPrinterInfo"));
    EXPECT_EQ(sync.GetUsedSize(), 0);
    // On an invalid buffer AddValue still returns true but stores nothing, so its result does not
    // reveal a failed Load; the used size of 0 and the failing Save do.
    EXPECT_TRUE(sync.AddValue(u"K", u"V"));
    EXPECT_EQ(sync.GetUsedSize(), 0);
    EXPECT_FALSE(sync.Save(printer_, u"UIPrinterInfo"));
    EXPECT_FALSE(sync.Load(nullptr, u"UIPrinterInfo"));
}

TEST_F(QLUISettingsSyncSpooler, SavesAndLoadsTheStoredForm) {
    QLUISettingsSync sync;
    // The two non-ASCII units are stored as E9 00 and 2D 4E, so a swapped byte order or a narrowed
    // unit would show in the comparison.
    ASSERT_TRUE(sync.AddValue(u"UIPrinterModel", u"Kyv \u00e9\u4e2d"));
    ASSERT_TRUE(sync.AddValue(u"Empty", u""));
    ASSERT_TRUE(sync.AddValue(u"Last", u"z"));
    ASSERT_TRUE(sync.Save(printer_, u"UIPrinterInfo"));
    uint32_t type = 0;
    Bytes stored = Stored(u"UIPrinterInfo", nullptr, &type);
    EXPECT_EQ(type, platform::REG_MULTI_SZ);
    EXPECT_EQ(stored, Encode({{u"UIPrinterModel", u"Kyv \u00e9\u4e2d"}, {u"Empty", u""}, {u"Last", u"z"}}));

    // A second object, so that what it returns can only have come from the printer's data.
    QLUISettingsSync read;
    ASSERT_TRUE(read.Load(printer_, u"UIPrinterInfo"));
    ASSERT_NE(read.GetValue(u"Last"), nullptr) << "an empty value inside the list does not end it";
    EXPECT_EQ(std::u16string(read.GetValue(u"Last")), u"z");
}

TEST_F(QLUISettingsSyncSpooler, StoredSizeBoundsAndMalformedLists) {
    QLUISettingsSync sync;
    // "K", its NUL, 4092 units, their NUL and the final NUL are 4096 units, which is 8192 bytes
    // and the smallest size that is refused.
    Bytes large = Encode({{u"K", std::u16string(4092, u'x')}});
    ASSERT_EQ(large.size(), 8192u);
    Store(u"UISettings", large);
    EXPECT_FALSE(sync.Load(printer_, u"UISettings")) << "8192 bytes or more are not read";
    EXPECT_EQ(sync.GetUsedSize(), 0);

    // A value that exists with no bytes loads as a valid empty list, unlike an absent one, which
    // makes Load fail.
    Store(u"UISettings", Bytes{});
    ASSERT_TRUE(sync.Load(printer_, u"UISettings"));
    EXPECT_EQ(sync.GetUsedSize(), 2);

    // A list cut after a value (no final NUL) and one cut inside a key: appending must not glue onto them.
    Bytes cut = Encode({{u"A", u"1"}, {u"B", u"2"}});
    // Only the list's final NUL goes: 18 bytes become 16, and the value "2" keeps its own
    // terminator.
    cut.resize(cut.size() - 2);
    Store(u"UISettings", cut);
    ASSERT_TRUE(sync.Load(printer_, u"UISettings"));
    ASSERT_TRUE(sync.AddValue(u"C", u"3"));
    EXPECT_EQ(ListOf(sync), (Pairs{{u"A", u"1"}, {u"B", u"2"}, {u"C", u"3"}}));
    // "D" is now a key without a NUL or a value. It must vanish, or the appended key would read as
    // "DC".
    cut.push_back('D');
    cut.push_back(0);
    Store(u"UISettings", cut);
    ASSERT_TRUE(sync.Load(printer_, u"UISettings"));
    ASSERT_TRUE(sync.AddValue(u"C", u"3"));
    EXPECT_EQ(ListOf(sync), (Pairs{{u"A", u"1"}, {u"B", u"2"}, {u"C", u"3"}}));
}

TEST_F(QLUISettingsSyncSpooler, SaveReplacesAValueOfAnotherKind) {
    // Save has to replace the type along with the bytes, or the list would be left marked as a
    // number.
    Store(u"UISettings", Bytes{1, 0, 0, 0}, platform::REG_DWORD);
    QLUISettingsSync sync;
    ASSERT_TRUE(sync.AddValue(u"UIStandbyInfo1", u"0"));
    ASSERT_TRUE(sync.Save(printer_, u"UISettings"));
    uint32_t type = 0;
    EXPECT_EQ(Stored(u"UISettings", nullptr, &type), Encode({{u"UIStandbyInfo1", u"0"}}));
    EXPECT_EQ(type, platform::REG_MULTI_SZ);
}
