// The card's vendor options: their values come from the model, their defaults from the printer's stored
// settings (else the model's), and a job's values go over the stored ones unless the printer does not take them.
#include "CardOptions.h"

#include "TestPaths.h"

#include <gtest/gtest.h>

using namespace kyvipp;

namespace {

// The pointer points into the caller's vector, so it holds only while that vector lives unchanged.
// The attribute must match exactly, and an attribute that is not there gives null.
const VendorOption* Find(const std::vector<VendorOption>& options, const std::string& attribute) {
    for (const VendorOption& option : options) {
        if (option.attribute == attribute) {
            return &option;
        }
    }
    return nullptr;
}

} // namespace

TEST(CardOptionsTest, DefaultsFollowTheStoredSettingsAndJobValuesGoOverThem) {
    const auto model = ReadModelSettings(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR") + "/settings.xml");
    // The expectations below rest on values from the model, so an empty read stops the test here.
    ASSERT_FALSE(model.empty());
    // One stored value the model knows and one it does not: the first must become the default, the
    // second must give way to the model's own default, ISO1.
    const SettingList stored = {{"FBlackManagement", "ALLBLACKPOINT"}, {"GMagT1Encoding", "NOT-A-VALUE"}};
    const std::vector<VendorOption> options = PrinterVendorOptions(model, stored);
    const VendorOption* black = Find(options, "kyvern-front-black-management");
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->defaultValue, "ALLBLACKPOINT");                                         // stored
    EXPECT_EQ(Find(options, "kyvern-back-overlay-management")->defaultValue, "FULLVARNISH"); // model
    EXPECT_EQ(Find(options, "kyvern-magnetic-track1-encoding")->defaultValue, "ISO1");       // stored value unknown
    EXPECT_TRUE(Find(options, "kyvern-magnetic-track2")->text);
    EXPECT_EQ(IppKeyword("K_STANDARD"), "k-standard");
    EXPECT_EQ(ModelValue(*Find(options, "kyvern-ribbon-type"), "k-standard"), "K_STANDARD");

    std::vector<std::string> refused;
    // Four job values, one for each outcome: a keyword turned back into the model's spelling, a
    // choice the model lacks, a free text that fits, and a text one character over kMaxTrackText.
    const SettingList job = JobDriverSettings(stored, options,
                                              {{"kyvern-front-black-management", "textinblack"},
                                               {"kyvern-ribbon-type", "bogus"},
                                               {"kyvern-magnetic-track1", "HELLO"},
                                               {"kyvern-magnetic-track2", std::string(kMaxTrackText + 1, '1')}},
                                              &refused);
    EXPECT_EQ(*FindSetting(job, "FBlackManagement"), "TEXTINBLACK");
    EXPECT_EQ(*FindSetting(job, "Track1Data"), "HELLO");
    // A refused value leaves no pair behind. The stored list has no ribbon type either, so the
    // lookup gives null rather than a default.
    EXPECT_EQ(FindSetting(job, "GRibbonType"), nullptr);
    EXPECT_EQ(FindSetting(job, "Track2Data"), nullptr);
    EXPECT_EQ(refused, (std::vector<std::string>{"kyvern-ribbon-type", "kyvern-magnetic-track2"}));
}

TEST(CardOptionsTest, StoredListsSplitIntoPairs) {
    using namespace std::string_literals;
    // The literal is cut after each zero because "\01" would be read as one octal escape, and the
    // s suffix keeps the embedded zeros. B has no value before the empty item, so it gives no
    // pair.
    EXPECT_EQ(ParseSettingList("A\0"
                               "1\0"
                               "B\0"
                               "\0"s),
              (SettingList{{"A", "1"}}));
    EXPECT_EQ(ParseSettingList("A\0"
                               "1\0"
                               "B\0"
                               "2\0"
                               "\0"s),
              (SettingList{{"A", "1"}, {"B", "2"}}));
    EXPECT_EQ(ParseSettingList(""), SettingList());
    // As the spooler stores a multi-string: UTF-16LE, every item ending in a zero unit.
    std::vector<uint8_t> stored;
    for (char16_t unit : u"FBlackManagement\0ALLBLACKPOINT\0IFTextRegion\0R\u00e9gion\0\0"s) {
        // The low byte goes first: the é of the region name, 0x00E9, is stored as E9 00 and must
        // come back as the UTF-8 bytes C3 A9.
        stored.push_back(static_cast<uint8_t>(unit));
        stored.push_back(static_cast<uint8_t>(unit >> 8));
    }
    EXPECT_EQ(ParseSettingList(StoredMultiString(7, stored)),
              (SettingList{{"FBlackManagement", "ALLBLACKPOINT"}, {"IFTextRegion", "R\xC3\xA9gion"}}));
    // With a name held twice the last pair counts, so A reads "3". PutSetting then drops both old
    // pairs and appends the new one, which leaves B in front of A.
    SettingList list = {{"A", "1"}, {"B", "2"}, {"A", "3"}};
    EXPECT_EQ(*FindSetting(list, "A"), "3");
    PutSetting(&list, "A", "4");
    EXPECT_EQ(list, (SettingList{{"B", "2"}, {"A", "4"}}));
}
