/*
 * Checks the ribbon and preset records directly in memory, with no file involved. Two helpers
 * create records with fixed values, leaving open only what a test varies. The tests then cover the
 * values kept by Create, the length limit on codes, and how a ribbon files, replaces and returns
 * its presets.
 */
#include "DuplexPresetItemManager.h"
#include "RibbonItemManager.h"

#include <gtest/gtest.h>

namespace {

// The flags alternate between true and false, so two neighbouring ones swapped inside Create would
// show in the getters.
std::unique_ptr<RibbonItemManager> MakeRibbon(const std::string& code = "YMCKO") {
    return RibbonItemManager::Create(7, "IDS_NAME", "IDS_R1", "IDS_R2", code, 8, 2, true, false, true, false);
}

std::unique_ptr<DuplexPresetItemManager> MakePreset(int id, const std::string& code = "DUPLEX_CC") {
    return DuplexPresetItemManager::Create(id, code, "IDS_T", "IDS_D", 1, 3, true);
}

} // namespace

TEST(RibbonItemRecords, CreateKeepsEveryValue) {
    auto ribbon = MakeRibbon();
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->GetRibbonID(), 7);
    EXPECT_EQ(ribbon->GetTranslationRibbonID(), "IDS_NAME");
    EXPECT_EQ(ribbon->GetTranslationRange1RibbonID(), "IDS_R1");
    EXPECT_EQ(ribbon->GetTranslationRange2RibbonID(), "IDS_R2");
    EXPECT_STREQ(ribbon->GetGpdRibbonCode(), "YMCKO");
    EXPECT_EQ(ribbon->GetSubstituableRibbonID(), 8);
    EXPECT_EQ(ribbon->GetRibbonRangeTypeID(), 2);
    EXPECT_TRUE(ribbon->IsRibbonOverlay());
    EXPECT_FALSE(ribbon->IsRibbonK());
    EXPECT_TRUE(ribbon->IsRibbonOnlyK());
    EXPECT_FALSE(ribbon->IsRibbonShort());
    EXPECT_EQ(ribbon->GetDefaultUIDuplexPresetID(), -1);
    EXPECT_EQ(ribbon->GetUISimplexPresetID(), -1);
    EXPECT_EQ(ribbon->GetDuplexPresetCount(), 0);
    // Initialize may be called again; it reports success both times.
    EXPECT_TRUE(ribbon->Initialize());
    EXPECT_TRUE(ribbon->Initialize());

    auto preset = MakePreset(100);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->GetDuplexPresetID(), 100);
    // A preset has no key of its own at first; -1 stands until AddDuplexPreset assigns one.
    EXPECT_EQ(preset->GetMapKey(), -1);
    EXPECT_STREQ(preset->GetGpdDuplexModeCode(), "DUPLEX_CC");
    EXPECT_EQ(preset->GetTranslationDuplexPresetID(), "IDS_T");
    EXPECT_EQ(preset->GetDescriptionDuplexPresetID(), "IDS_D");
    EXPECT_EQ(preset->GetRectoVirtualPrinterRibbonID(), 1);
    EXPECT_EQ(preset->GetVersoVirtualPrinterRibbonID(), 3);
    EXPECT_TRUE(preset->IsDuplexPresetCustom());
    EXPECT_TRUE(preset->Initialize());
    EXPECT_TRUE(preset->Initialize());
}

TEST(RibbonItemRecords, CodesMustFitTheirField) {
    // 25 characters are the longest code accepted, as the 26th byte holds the terminator; the
    // comparison below shows that none is cut.
    const std::string fits(25, 'C');
    const std::string tooLong(26, 'C');
    ASSERT_NE(MakeRibbon(fits), nullptr);
    EXPECT_STREQ(MakeRibbon(fits)->GetGpdRibbonCode(), fits.c_str());
    EXPECT_EQ(MakeRibbon(tooLong), nullptr);
    ASSERT_NE(MakePreset(1, fits), nullptr);
    EXPECT_EQ(MakePreset(1, tooLong), nullptr);
    // An empty code is allowed, since only the terminator has to fit.
    EXPECT_NE(MakeRibbon(""), nullptr);
}

TEST(RibbonItemRecords, PresetMapKeysAndReplacement) {
    auto ribbon = MakeRibbon();
    // The second use of key 10 replaces preset 100 with 102, and the null under key 12 is ignored,
    // so two presets remain, under 10 and 11.
    ribbon->AddDuplexPreset(10, MakePreset(100));
    ribbon->AddDuplexPreset(11, MakePreset(101));
    ribbon->AddDuplexPreset(10, MakePreset(102));
    ribbon->AddDuplexPreset(12, nullptr);
    EXPECT_EQ(ribbon->GetDuplexPresetCount(), 2);
    ASSERT_NE(ribbon->GetDuplexPreset(10), nullptr);
    EXPECT_EQ(ribbon->GetDuplexPreset(10)->GetDuplexPresetID(), 102);
    EXPECT_EQ(ribbon->GetDuplexPreset(10)->GetMapKey(), 10);
    EXPECT_EQ(ribbon->GetDuplexPreset(11)->GetMapKey(), 11);
    EXPECT_EQ(ribbon->GetDuplexPreset(12), nullptr);
    EXPECT_EQ(ribbon->GetDuplexPreset(-1), nullptr);
    // Both setters store the key as given, without looking it up among the presets.
    ribbon->SetDefaultUIDuplexPresetID(11);
    ribbon->SetUISimplexPresetID(10);
    EXPECT_EQ(ribbon->GetDefaultUIDuplexPresetID(), 11);
    EXPECT_EQ(ribbon->GetUISimplexPresetID(), 10);
}
