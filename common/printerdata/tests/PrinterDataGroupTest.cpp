/*
 * Checks the printer data groups end to end: the factories, a single item, and load, edit and save
 * against the values stored for a printer. The group tests mostly build a group by its bit, change
 * items by id and then decode the stored list, so they see what another reader of the value would
 * see. An item starts from its default, Load replaces it with stored text where there is some, and
 * Save writes the list back. The failure cases check that no stored pair is lost or that the item
 * stays marked as changed.
 */
#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/FactoryPrinterDataGroupMapping.h"
#include "printerdata/FactoryPrinterDataGroupStream.h"
#include "printerdata/IPrinterDataManager.h"
#include "printerdata/PrinterDataConstants.h"
#include "printerdata/PrinterDataManager.h"

#include "PrinterDataTestSupport.h"

#include <memory>

using namespace printerdata;
using printerdatatest::Bytes;
using printerdatatest::Decode;
using printerdatatest::Encode;
using printerdatatest::kPrinter;
using printerdatatest::Pairs;

namespace {

std::unique_ptr<IPrinterDataGroupManager> Group(int bit, const char16_t* printer = kPrinter) {
    return std::unique_ptr<IPrinterDataGroupManager>(FactoryPrinterDataGroupManager::Build(printer, bit - 1, bit));
}

// A marker text keeps a missing item apart from an item whose text is empty.
std::u16string Value(IPrinterDataGroupManager& group, int id) {
    IPrinterDataManager* item = group.GetItem(id);
    return item == nullptr ? u"<none>" : std::u16string(item->GetValue());
}

Pairs Numbered(const std::u16string& prefix, int count, const std::u16string& value) {
    Pairs pairs;
    for (int id = 1; id <= count; ++id) {
        std::string number = std::to_string(id);
        pairs.emplace_back(prefix + std::u16string(number.begin(), number.end()), value);
    }
    return pairs;
}

const Pairs kStandbyDefaults = {{u"UIStandbyInfo1", u"0"},
                                {u"UIStandbyInfo2", u"1800"},
                                {u"UIStandbyInfo3", u"0"},
                                {u"UIStandbyInfo4", u"600"},
                                {u"UIStandbyInfo5", u"1"}};

Pairs IdentityDefaults() {
    const char16_t* keys[] = {
        u"UIPrinterZone",      u"UIPrinterSN",      u"UIPrinterFW",          u"UIPrinterRPWS",     u"UIPrinterModel",
        u"UIPrinterKit2",      u"UIPrinterPort",    u"UIPrinterHostname",    u"UIPrinterIP",       u"UIPrinterMAC",
        u"UIPrinterMulticast", u"UIPrinterDHCP",    u"UIPrinterSubMask",     u"UIPrinterGateway",  u"UIPrinterWinsSrv",
        u"UIPrinterKit1",      u"UIPrinterXYSmart", u"UIPrinterPLLW",        u"UIPrinterInsDuvo1", u"UIPrinterInsDuvo2",
        u"UIPrinterClean1",    u"UIPrinterClean2",  u"UIPrinterFKeySN",      u"UIPrinterFActSrc",  u"UIPrinterCpuNb",
        u"UIPrinterFAutKey",   u"UIPrinterWifiAll", u"UIPrinterRibbonState", u"UIPrinterLcdFW",    u"UIPrinterLcdBMP",
        u"UIPrinterLam1FW",    u"UIPrinterLam2FW",  u"UIPrinterLam1SN",      u"UIPrinterLam2SN",   u"UIPrinterCActSrc"};
    Pairs pairs;
    for (const char16_t* key : keys) {
        // The size is read before the pair is added, so 12 is reached at the twelfth key,
        // UIPrinterDHCP, the one item here whose default is "1" instead of a space.
        pairs.emplace_back(key, pairs.size() + 1 == 12 ? u"1" : u" ");
    }
    return pairs;
}

class PrinterDataGroup : public printerdatatest::PrinterFixture {};

} // namespace

TEST(PrinterDataFactories, OnlyTheFiveGroupsAreBuilt) {
    for (int index = 0; index < 17; ++index) {
        std::unique_ptr<IPrinterDataGroupManager> group(
            FactoryPrinterDataGroupManager::Build(kPrinter, index, index + 1));
        // These indexes stand for the bits 1, 2, 4, 8 and 16; an index such as 2 gives bit 3,
        // which is no single group.
        bool known = index == 0 || index == 1 || index == 3 || index == 7 || index == 15;
        EXPECT_EQ(group != nullptr, known) << index;
    }
    EXPECT_EQ(FactoryPrinterDataGroupManager::Build(kPrinter, 3, 8), nullptr) << "index and bit disagree";
    EXPECT_EQ(FactoryPrinterDataGroupStream::Build(kPrinter, 3), nullptr);
    for (int bit : {0, 3, 5, 32, -1}) {
        EXPECT_EQ(FactoryPrinterDataGroupManager::Build(bit, kPrinter), nullptr) << bit;
    }
    // This overload takes the bit alone and the printer second. The item shows 1800 without any
    // Load, so defaults are in place once the group is built.
    std::unique_ptr<IPrinterDataGroupManager> byBit(FactoryPrinterDataGroupManager::Build(kGroupStandby, kPrinter));
    ASSERT_NE(byBit, nullptr);
    EXPECT_EQ(Value(*byBit, 2), u"1800");
    EXPECT_EQ(FactoryPrinterDataGroupMapping::Build(32), nullptr);
    std::unique_ptr<IPrinterDataGroupMapping> mapping(FactoryPrinterDataGroupMapping::Build(kGroupRibbon));
    ASSERT_NE(mapping, nullptr);
    mapping->Initialize();
    EXPECT_EQ(std::u16string(mapping->GetKey(9)), u"UIRibbonLabel");
    // The ribbon group has nine keys; an id past the last gives an empty text, not null.
    EXPECT_EQ(std::u16string(mapping->GetKey(10)), u"");
}

TEST(PrinterDataManagerItem, SetValueMarksOnlyARealChange) {
    PrinterDataManager item(u"1800", 2, kGroupStandby);
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_FALSE(item.IsChanged());
    item.SetValue(u"1800");
    EXPECT_FALSE(item.IsChanged());
    item.SetValue(u"abc");
    EXPECT_TRUE(item.IsChanged());
    // Cleared first, since the flag left by abc would let the next check pass on its own.
    item.SetChanged(false);
    item.SetValue(u"ABC");
    EXPECT_TRUE(item.IsChanged()) << "letter case is a change";
    item.ResetToDefault();
    EXPECT_EQ(std::u16string(item.GetValue()), u"1800");
    std::u16string tooLong(5000, u'x');
    item.SetValue(tooLong.c_str());
    EXPECT_EQ(std::u16string(item.GetValue()).size(), 4095u);
}

TEST_F(PrinterDataGroup, EachGroupSavesItsDefaultsIntoAnAbsentValue) {
    struct Case {
        int bit;
        const char16_t* valueName;
        Pairs pairs;
    };
    Pairs ribbon = {{u"UIRibbonBrand", u"0"}, {u"UIRibbonCode", u" "}, {u"UIRibbonType", u"0"},
                    {u"UIRibbonCap", u"0"},   {u"UIRibbonCap1", u"0"}, {u"UIRibbonIntCode", u" "},
                    {u"UIRibbonSN", u" "},    {u"UIRibbonK7", u" "},   {u"UIRibbonLabel", u" "}};
    const Case cases[] = {
        {kGroupCleaning, u"UICleaningInfo", Numbered(u"UICleaningInfo", 5, u"/")},
        {kGroupOption, u"UIOptionInfo", Numbered(u"UIOptionInfo", 10, u"0")},
        {kGroupIdentity, u"UIPrinterInfo", IdentityDefaults()},
        {kGroupRibbon, u"UIRibbonInfo", ribbon},
        {kGroupStandby, u"UISettings", kStandbyDefaults},
    };
    for (const Case& c : cases) {
        auto group = Group(c.bit);
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(group->Load()) << c.bit;
        ASSERT_TRUE(group->Save()) << c.bit;
        uint32_t type = 0;
        EXPECT_EQ(Stored(c.valueName, nullptr, &type), Encode(c.pairs)) << c.bit;
        EXPECT_EQ(type, platform::REG_MULTI_SZ);
    }
    // Five keys of 14 units and 10 units of values, each text with its terminator, make 70 + 10 +
    // 10 = 90 units; the final terminator makes 91, or 182 bytes.
    EXPECT_EQ(Stored(u"UISettings").size(), 182u);
}

TEST_F(PrinterDataGroup, WrittenValuesAreReadBackByAnotherManager) {
    {
        // The writer's scope ends before the reader is built, so the texts read below can come
        // only from the store.
        auto writer = Group(kGroupIdentity);
        ASSERT_TRUE(writer->Load());
        writer->GetItem(2)->SetValue(u"SN-\u00e9\u4e2d-42");
        // An empty text must come back as a stored value and not be replaced by the default, a
        // single space.
        writer->GetItem(35)->SetValue(u"");
        ASSERT_TRUE(writer->Save());
        EXPECT_FALSE(writer->GetItem(2)->IsChanged());
    }
    auto reader = Group(kGroupIdentity);
    ASSERT_TRUE(reader->Load());
    EXPECT_EQ(Value(*reader, 2), u"SN-\u00e9\u4e2d-42");
    EXPECT_EQ(Value(*reader, 35), u"");
    EXPECT_EQ(Value(*reader, 12), u"1");
    EXPECT_EQ(Value(*reader, 36), u"<none>");
    EXPECT_EQ(Decode(Stored(u"UIPrinterInfo")).size(), 35u);
}

TEST_F(PrinterDataGroup, StandbySaveKeepsTheOtherKeysOfUISettingsInFront) {
    // Own and foreign keys alternate here. After the save the two foreign pairs keep their order
    // in front, and all five standby pairs follow in id order, also those whose text was only
    // loaded.
    Store(u"UISettings", Encode({{u"UIStandbyInfo4", u"300"},
                                 {u"UIRibbonMode", u"1"},
                                 {u"UIStandbyInfo2", u"900"},
                                 {u"UILanguage", u"fr"}}));
    auto group = Group(kGroupStandby);
    ASSERT_TRUE(group->Load());
    EXPECT_EQ(Value(*group, 2), u"900");
    EXPECT_EQ(Value(*group, 4), u"300");
    EXPECT_EQ(Value(*group, 1), u"0") << "a key not stored keeps its default";
    EXPECT_TRUE(group->GetItem(1)->IsChanged()) << "and is written at the next save";
    group->GetItem(1)->SetValue(u"1");
    ASSERT_TRUE(group->Save());
    EXPECT_EQ(Decode(Stored(u"UISettings")), (Pairs{{u"UIRibbonMode", u"1"},
                                                    {u"UILanguage", u"fr"},
                                                    {u"UIStandbyInfo1", u"1"},
                                                    {u"UIStandbyInfo2", u"900"},
                                                    {u"UIStandbyInfo3", u"0"},
                                                    {u"UIStandbyInfo4", u"300"},
                                                    {u"UIStandbyInfo5", u"1"}}));
}

TEST_F(PrinterDataGroup, AValueOf8192BytesIsNeitherLoadedNorOverwritten) {
    // The pairs take 15, 19 and 4067 units; with the final terminator that is 4102 units or 8204
    // bytes, past the limit of 8192.
    Bytes large = Encode({{u"UIRibbonMode", u"1"}, {u"UIStandbyInfo2", u"900"}, {u"Big", std::u16string(4062, u'x')}});
    ASSERT_GE(large.size(), 8192u);
    Store(u"UISettings", large);
    auto group = Group(kGroupStandby);
    EXPECT_TRUE(group->Load());
    EXPECT_EQ(Value(*group, 2), u"1800") << "the fixed default stands for what could not be read";
    EXPECT_EQ(Value(*group, 4), u"600");
    EXPECT_FALSE(group->Save()) << "a save would drop the other writers' pairs";
    EXPECT_EQ(Stored(u"UISettings"), large);
}

TEST_F(PrinterDataGroup, AnItemThatWouldOverflowTheValueIsNotWrittenAndTheOthersAre) {
    auto group = Group(kGroupIdentity);
    ASSERT_TRUE(group->Load());
    // A first save puts the default pair of item 8 into the store, so that the later check can see
    // it survive.
    ASSERT_TRUE(group->Save());
    group->GetItem(5)->SetValue(u"Model");
    // A key of 17 units, 4095 of text and two terminators are 8228 bytes, more than the whole
    // value may hold. Items 5 and 9 lie on either side of it, so the save must go on past the
    // refused item.
    group->GetItem(8)->SetValue(std::u16string(4095, u'h').c_str());
    group->GetItem(9)->SetValue(u"10.0.0.7");
    EXPECT_FALSE(group->Save());
    EXPECT_TRUE(group->GetItem(8)->IsChanged()) << "the item that did not fit stays to be written";
    Pairs stored = Decode(Stored(u"UIPrinterInfo"));
    ASSERT_EQ(stored.size(), 35u) << "the old pair of the item is kept";
    EXPECT_LT(Stored(u"UIPrinterInfo").size(), 8192u);
    bool sawModel = false, sawIp = false, sawHost = false;
    for (const auto& pair : stored) {
        sawModel |= pair == std::make_pair(std::u16string(u"UIPrinterModel"), std::u16string(u"Model"));
        sawIp |= pair == std::make_pair(std::u16string(u"UIPrinterIP"), std::u16string(u"10.0.0.7"));
        sawHost |= pair == std::make_pair(std::u16string(u"UIPrinterHostname"), std::u16string(u" "));
    }
    EXPECT_TRUE(sawModel && sawIp && sawHost);
}

TEST_F(PrinterDataGroup, APrinterThatCannotBeOpenedOrWrittenStoresNothing) {
    // Build hands out a group even for a printer that cannot be opened; the failure shows at Load
    // and Save, and the items keep their defaults.
    auto missing = Group(kGroupRibbon, u"No Such Printer");
    EXPECT_FALSE(missing->Load());
    EXPECT_FALSE(missing->Save());
    EXPECT_EQ(Value(*missing, 1), u"0");
    std::u16string longName(221, u'p');
    EXPECT_FALSE(Group(kGroupRibbon, longName.c_str())->Load());

    // An ordinary user may read the printer data but not write it: the save reports it.
    ::setenv("KYVERN_AS_USER", "1", 1);
    auto group = Group(kGroupRibbon);
    // Up to the unsetenv only EXPECT may be used: a failed ASSERT leaves the test at once, and the
    // variable would stay set for the tests after it.
    EXPECT_TRUE(group->Load());
    group->GetItem(1)->SetValue(u"1");
    EXPECT_FALSE(group->Save());
    EXPECT_TRUE(group->GetItem(1)->IsChanged());
    ::unsetenv("KYVERN_AS_USER");
    // Starts as true so that the false below must come from Stored: the refused save did not even
    // create the value.
    bool present = true;
    Stored(u"UIRibbonInfo", &present);
    EXPECT_FALSE(present);
}

TEST_F(PrinterDataGroup, ResetReturnsEveryItemToItsDefault) {
    auto group = Group(kGroupCleaning);
    group->GetItem(3)->SetValue(u"12");
    EXPECT_TRUE(group->Reset());
    EXPECT_EQ(Value(*group, 3), u"/");
    group->GetItem(3)->SetEnabled(false);
    // Load leaves the item disabled; with four of five items left, the list gets four pairs.
    ASSERT_TRUE(group->Load());
    ASSERT_TRUE(group->Save());
    EXPECT_EQ(Decode(Stored(u"UICleaningInfo")).size(), 4u) << "a disabled item is not written";
}
