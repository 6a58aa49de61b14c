// The DEVMODE of a card job read back as the spooler's filter reads it: the settings block carries the stored
// settings with the job's over them, the public fields the job's card, copies and sides; a private part of the
// printer's own keeps what lies before its settings block.
#include "CardMedia.h"
#include "DevModeOptions.h"
#include "JobDevMode.h"

#include "platform/DevMode.h"

#include <gtest/gtest.h>

using namespace kyvipp;

namespace {

std::string Option(const driverbench::DevModeOptions& options, const std::string& name) {
    // The settings block first, then the public fields: a later pair of the same name wins, as in the filter.
    std::string value = "<absent>";
    for (const auto* pairs : {&options.documentSettings, &options.fields}) {
        for (const auto& pair : *pairs) {
            if (pair.first == name) {
                value = pair.second;
            }
        }
    }
    return value;
}

} // namespace

TEST(JobDevModeTest, TheFilterReadsTheJobsSettingsAndFields) {
    CardJobSettings settings;
    settings.card = FindCardByEngineName("CR109X54");
    settings.copies = 3;
    settings.twoSided = true;
    settings.driverSettings = {{"GRibbonType", "RC_YMCKO"}, {"FBlackManagement", "ALLBLACKPOINT"}};
    const std::vector<uint8_t> bytes = BuildJobDevMode("Card", {}, settings);
    const driverbench::DevModeOptions read = driverbench::DevModeOptions::parse(bytes);
    ASSERT_TRUE(read.valid);
    EXPECT_TRUE(read.hasCopies);
    EXPECT_EQ(read.copies, 3);
    EXPECT_EQ(Option(read, "GRibbonType"), "RC_YMCKO");
    EXPECT_EQ(Option(read, "FBlackManagement"), "ALLBLACKPOINT");
    EXPECT_EQ(Option(read, "Duplex"), "HORIZONTAL");
    EXPECT_EQ(Option(read, "PaperSize"), "CR109X54");
    EXPECT_EQ(Option(read, "Resolution"), "DPI300");

    settings = CardJobSettings();
    const driverbench::DevModeOptions plain = driverbench::DevModeOptions::parse(BuildJobDevMode("Card", {}, settings));
    EXPECT_EQ(Option(plain, "Duplex"), "NONE");
    EXPECT_EQ(Option(plain, "PaperSize"), "CR80");
}

TEST(JobDevModeTest, APrivatePartWithItsOwnBlockKeepsItsHead) {
    platform::DevMode base = platform::DefaultDevMode("Card", 1, 64, {});
    base.privatePart[0] = 0xAB;
    base.privatePart[8] = 24; // the block at 24
    base.privatePart[24 + 4] = 0x31;
    base.privatePart[24 + 5] = 0x30;
    base.privatePart[24 + 6] = 0x59;
    base.privatePart[24 + 7] = 0x4B;
    base.privatePart[24 + 8] = 1;
    CardJobSettings settings;
    settings.driverSettings = {{"GDuplexType", "DUPLEX_CM"}};
    const std::vector<uint8_t> bytes = BuildJobDevMode("Card", platform::SerializeDevMode(base), settings);
    platform::DevMode out;
    ASSERT_TRUE(platform::ParseDevMode(bytes, &out));
    EXPECT_EQ(out.privatePart[0], 0xAB);
    EXPECT_EQ(out.privatePart[8], 24);
    EXPECT_EQ(Option(driverbench::DevModeOptions::parse(bytes), "GDuplexType"), "DUPLEX_CM");

    // Settings beyond the block's room are left out, the block still well formed.
    settings.driverSettings.clear();
    for (int i = 0; i < 2000; ++i) {
        settings.driverSettings.emplace_back("Key" + std::to_string(i), "value-value");
    }
    const driverbench::DevModeOptions many =
        driverbench::DevModeOptions::parse(BuildJobDevMode("Card", platform::SerializeDevMode(base), settings));
    EXPECT_EQ(Option(many, "Key0"), "value-value");
    EXPECT_EQ(Option(many, "Key1999"), "<absent>");
}
