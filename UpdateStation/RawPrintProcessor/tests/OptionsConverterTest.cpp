/*
 * Checks how a print job's feature keywords become numbered options for the document, the card,
 * the front and the back. Most tests build a ConversionRig, put keywords into its features, call
 * convert once and read the option maps, rectangles or resource slots that were filled. Large
 * tables of cases cover combinations, defaults and single keywords, and smaller tests cover absent
 * parts, text regions, no-transfer areas and custom files. The fixture builds the default tables
 * before each test and releases them afterwards, so a table may be looked up only inside a test
 * body.
 */
#include "ConversionRig.h"
#include "ProcessorTestSupport.h"

#include "kyvprn/processor/raw/DefaultTables.h"
#include "kyvprn/processor/raw/ModelIds.h"

#include "platform/DevMode.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

using namespace kyvprn::processor::raw;
using rawtest::ConversionRig;

namespace {

// A marker, not an option value: the loops test for it first and then ask hasOption. An expected
// value of INT32_MIN could therefore not be checked as a real result.
constexpr int32_t kAbsent = INT32_MIN;

// One expected option. Its letter picks the map to look in, because the same key may be set in one
// map and absent from another, as key 77 is for the card and the document.
struct Expect {
    char map; // 'D' document, 'C' card, 'F' front, 'B' back
    int32_t key;
    int32_t value; // kAbsent: never set
};

// One conversion with its inputs and the options to look at. Only the listed options are checked,
// so an option that is set but not listed goes unnoticed.
struct Case {
    const char* name;
    // The case names call family 0 standard and family 1 Lunetra. The family alone can change a
    // result: DPI300 gives 600 x 600 in family 1, while the keyword table further down expects 300
    // in family 0.
    int32_t family;
    int32_t model; // 0: no default table
    int devMode;   // 0 none; otherwise dmPrintQuality (x = y), dmDuplex 2 when negative
    std::map<std::string, std::string> features;
    std::vector<Expect> expected;
};

// Turns the compact code of a case into a device mode. A negative code changes only the duplex
// field and leaves the default resolution; any other code writes the same number to both
// resolution fields. So 600 asks for 600 x 600, and -1 asks for duplex.
platform::DEVMODEW devModeOf(int code) {
    platform::DEVMODEW dm = platform::DefaultDevMode("Kyvern Oravin", 1, 0, {}).publicPart;
    if (code < 0) {
        dm.dmDuplex = 2;
    } else {
        dm.dmPrintQuality = static_cast<int16_t>(code);
        dm.dmYResolution = static_cast<int16_t>(code);
    }
    return dm;
}

// GoogleTest creates the fixture object, and with it root_, before SetUp and destroys it after
// TearDown. The processor root therefore exists while the tables are built and while they are
// released.
class RawOptionsConverter : public ::testing::Test {
protected:
    void SetUp() override { buildDefaultTables(); }
    void TearDown() override { releaseDefaultTables(); }
    rawtest::ProcessorRoot root_{1};
};

// Runs whole sets of features through the converter, with or without a default table and a device
// mode. The cases show which source wins: a Duplex keyword of NONE overrides a duplex device mode,
// and options that no source sets either take a built-in value or stay absent.
TEST_F(RawOptionsConverter, FeatureSetsBecomeNumericOptions) {
    // Some values need tracing. DPI600300 must give 600 x 300, though it also begins with DPI600.
    // IGBlackSub is read as pairs of hex digits, a bad digit counting as 0, so zz1g2x gives 0, 16
    // and 32, whereas a text of the wrong length sets nothing. IGTextRectErr keeps 20 but turns 21
    // into 2. A dark level of 0 is kept, while a threshold of 0 becomes 128.
    const Case cases[] = {
        {"DPI600300 before DPI600",
         0,
         0,
         0,
         {{"Resolution", "DPI600300"}},
         {{'F', 2, 600}, {'F', 3, 300}, {'B', 3, 300}}},
        {"DPI300200 is 300", 0, 0, 0, {{"Resolution", "DPI300200"}}, {{'F', 2, 300}, {'F', 3, 300}}},
        {"DPI1200300", 0, 0, 0, {{"Resolution", "DPI1200300"}}, {{'F', 2, 1200}, {'F', 3, 300}}},
        {"DPI260300", 0, 0, 0, {{"Resolution", "DPI260300"}}, {{'F', 2, 260}, {'F', 3, 300}}},
        {"Lunetra keyword is 600", 1, 0, 0, {{"Resolution", "DPI300"}}, {{'F', 2, 600}, {'B', 3, 600}, {'F', 7, 5}}},
        {"devMode 600 standard", 0, 3, 600, {}, {{'F', 2, 600}, {'F', 3, 300}}},
        {"devMode 300 Lunetra", 1, 17, 300, {}, {{'F', 2, 300}, {'F', 3, 300}}},
        {"table resolution", 0, 18, 0, {}, {{'F', 2, 600}, {'F', 3, 600}}},
        {"no table, no devMode", 1, 0, 0, {}, {{'F', 2, 600}, {'F', 3, 600}}},
        {"Lunetra high quality always", 1, 0, 0, {{"GHighQualityMode", "OFF"}}, {{'F', 7, 5}, {'B', 7, 5}}},
        {"standard quality", 0, 0, 0, {{"GHighQualityMode", "OFF"}}, {{'F', 7, 4}}},
        {"RC_YMCKOS13", 0, 0, 0, {{"GRibbonType", "RC_YMCKOS13"}}, {{'D', 59, 5}, {'F', 40, 3}, {'B', 40, 3}}},
        {"RC_YMCKOKOS", 0, 0, 0, {{"GRibbonType", "RC_YMCKOKOS"}}, {{'D', 59, 10}}},
        {"RC_YMCK_A Lunetra", 1, 0, 0, {{"GRibbonType", "RC_YMCK_A"}}, {{'D', 59, 1000}, {'F', 40, kAbsent}}},
        {"RC_YMCK_A standard", 0, 0, 0, {{"GRibbonType", "RC_YMCK_A"}}, {{'D', 59, 0}}},
        {"RC_YMCKK_A", 0, 0, 0, {{"GRibbonType", "RC_YMCKK_A"}}, {{'D', 59, 1001}}},
        {"RM_KOO", 0, 0, 0, {{"GRibbonType", "RM_KOO"}}, {{'D', 59, 14}, {'F', 17, 10}}},
        {"RM_KO", 0, 0, 0, {{"GRibbonType", "RM_KO"}}, {{'D', 59, 1}, {'B', 17, 10}}},
        {"RM_KBLACK", 0, 0, 0, {{"GRibbonType", "RM_KBLACK"}}, {{'D', 59, 100}, {'F', 20, 0}}},
        {"RM_unknown", 1, 0, 0, {{"GRibbonType", "RM_PLAIN"}}, {{'D', 59, 1000}, {'F', 17, 9}}}, // step 51: 9
        {"no ribbon", 0, 0, 0, {}, {{'D', 59, 0}, {'F', 17, 9}}},
        {"black substitution",
         0,
         0,
         0,
         {{"IGBlackSub", "FF00a1"}},
         {{'F', 64, 1}, {'F', 65, 255}, {'F', 66, 0}, {'B', 67, 161}}},
        {"black substitution bad", 0, 0, 0, {{"IGBlackSub", "FF00"}}, {{'F', 64, kAbsent}}},
        {"black substitution not hex",
         0,
         0,
         0,
         {{"IGBlackSub", "zz1g2x"}},
         {{'F', 65, 0}, {'F', 66, 16}, {'F', 67, 32}}},
        {"dark level 0 kept",
         0,
         0,
         0,
         {{"IFDarkLevelValue", "0"}, {"IBDarkLevelValue", "-3"}},
         {{'F', 13, 0}, {'B', 13, 200}}},
        {"threshold 0 is 128",
         0,
         0,
         0,
         {{"IFThresholdValue", "0"}, {"IBThresholdValue", "77abc"}},
         {{'F', 11, 128}, {'B', 11, 77}}},
        {"black level", 0, 0, 0, {{"IFBlackLevelValue", "x"}}, {{'F', 12, 249}, {'B', 12, 249}}},
        {"text rect error 21", 0, 0, 0, {{"IGTextRectErr", "21"}}, {{'D', 60, 2}}},
        {"text rect error 20", 0, 0, 0, {{"IGTextRectErr", "20"}}, {{'D', 60, 20}}},
        {"no printing mode", 0, 0, 0, {}, {{'C', 77, 0}, {'D', 77, kAbsent}, {'D', 78, 0}}},
        {"D2T2", 0, 0, 0, {{"GPrintingMode", "D2T2"}}, {{'D', 77, 23}, {'C', 77, kAbsent}}},
        {"rewrite mode",
         0,
         0,
         0,
         {{"GPrintingMode", "RW_2IN1"}, {"FRwManagement", "BMPREWRITE"}, {"FOverlaySecondManagement", "FULLVARNISH"}},
         {{'D', 77, 24}, {'D', 59, 1}, {'F', 20, 19}, {'F', 21, kAbsent}, {'F', 17, 10}}},
        {"varnish mode",
         0,
         0,
         0,
         {{"FOverlayManagement", "BMPVARNISH"}, {"BOverlaySecondManagement", "FULLVARNISH"}},
         {{'F', 20, 19}, {'B', 21, 18}}},
        {"Lunetra has no varnish", 1, 0, 0, {{"FOverlayManagement", "BMPVARNISH"}}, {{'F', 20, kAbsent}}},
        {"duplex without type", 0, 0, 0, {{"Duplex", "HORIZONTAL"}}, {{'C', 48, 6}, {'F', 17, 9}, {'B', 17, 9}}},
        {"duplex mode CM", 0, 0, 0, {{"GDuplexMode", "DUPLEX_CM"}}, {{'C', 48, 6}, {'B', 17, 10}, {'F', 17, 9}}},
        {"simplex mode wins", 0, 0, 0, {{"GDuplexMode", "SIMPLEX"}, {"Duplex", "HORIZONTAL"}}, {{'C', 48, kAbsent}}},
        {"duplex from devMode", 0, 3, -1, {{"GDuplexType", "DUPLEX_MM"}}, {{'C', 48, 6}, {'F', 17, 10}, {'B', 17, 10}}},
        {"job simplex over devMode", 0, 0, -1, {{"Duplex", "NONE"}}, {{'C', 48, kAbsent}}},
        {"VAL7", 0, 0, 0, {{"FColorContrast", "VAL7"}, {"BColorContrast", "VAL07"}}, {{'F', 25, 7}, {'B', 25, 7}}},
        {"VAL100",
         0,
         0,
         0,
         {{"FColorContrast", "VAL100"}, {"FColorBrightness", "VAL"}},
         {{'F', 25, 10}, {'F', 26, 10}, {'F', 29, 10}}},
        {"Lunetra gamma factor", 1, 0, 0, {{"FGammaFactor", "VAL4"}}, {{'F', 28, 4}, {'F', 29, kAbsent}}},
        {"paper CR109X54", 0, 0, 0, {{"PaperSize", "CR109X54"}}, {{'F', 4, 0}, {'F', 5, 1296}, {'B', 6, 648}}},
        {"paper custom",
         0,
         0,
         0,
         {{"PaperSize", "CRCUSTOM"}, {"IFormCustomWidth", "2000"}, {"IFormCustomHeight", "40000"}},
         {{'F', 4, 1}, {'F', 5, 2000}, {'B', 6, 648}}},
        {"paper default Lunetra", 1, 0, 0, {}, {{'F', 5, 1024}, {'F', 6, 650}}},
        {"trays standard",
         0,
         0,
         0,
         {{"GInputTray", "BEZEL"}, {"GOutputTray", "REAR"}, {"GRejectBox", "HOPPER"}, {"GFeederCfg", "FEEDER3"}},
         {{'D', 55, 73}, {'D', 56, 82}, {'D', 57, 82}, {'D', 58, 51}}},
        {"trays Lunetra",
         1,
         0,
         0,
         {{"GInputTray", "BEZEL"}, {"GOutputTray", "RIGHT_SIDE"}, {"GRejectBox", "LEFT_SIDE"}},
         {{'D', 55, 0}, {'D', 56, 3}, {'D', 57, 2}, {'D', 58, 0}}},
        {"preloading",
         0,
         0,
         0,
         {{"GDuvoPreloading", "ON"}, {"GDigitalScrambling", "ON"}},
         {{'D', 76, 69}, {'C', 79, 1}}},
        {"magnetic",
         0,
         0,
         0,
         {{"GMagCoercivity", "LOCO"},
          {"GMagT1Encoding", "JIS1"},
          {"GMagT3Encoding", "SIPASS"},
          {"GPipeDetection", "ON"}},
         {{'D', 51, 108}, {'D', 52, 8}, {'D', 53, 0}, {'D', 54, 4}, {'D', 50, 1}}},
        {"panels",
         0,
         0,
         0,
         {{"GColorPanelManagement", "CUSTOM"}, {"IMonoPanelShiftXE", "-4"}},
         {{'F', 41, 2}, {'F', 35, -4}, {'B', 31, 3}, {'F', 40, kAbsent}}},
        {"sessions and IQLA",
         0,
         0,
         0,
         {{"IGSendSpoolerSession", "OFF"},
          {"IGSendPrintStatusDisableMode", "ON"},
          {"IGSendIQLA", "ON"},
          {"IGIQLACM", "VAL5"}},
         {{'D', 62, 0}, {'D', 63, 1}, {'D', 68, 1}, {'D', 72, 5}, {'D', 69, 10}}},
        {"strict page setup on", 0, 0, 0, {{"IGStrictPageSetup", "ON"}}, {{'F', 61, kAbsent}}},
        {"halftoning and smoothing",
         0,
         0,
         0,
         {{"FHalftoning", "CLUSTERED_DITHERING"}, {"GSmoothing", "ADVSMOOTH"}, {"IPostSmoothing", "EXADVSMOOTH"}},
         {{'F', 24, 17}, {'B', 24, 15}, {'F', 8, 8}, {'F', 9, 8}, {'F', 7, 5}}},
        {"colour profile",
         0,
         0,
         0,
         {{"GColorProfileMode", "DRIVERPROFILE"}, {"GColorProfileRendering", "SATURATION"}},
         {{'F', 14, 29}, {'B', 16, 32}}},
        {"colour profile Lunetra",
         1,
         0,
         0,
         {{"GColorProfileMode", "DRIVERPROFILE"}},
         {{'F', 14, kAbsent}, {'F', 16, kAbsent}}},
        {"UV, gamma, black printing",
         1,
         0,
         0,
         {{"FUvManagement", "BMPUV"}, {"BGamma", "ON"}, {"FBlackPrinting", "ON"}},
         {{'F', 22, 21}, {'B', 27, 1}, {'F', 17, 10}, {'B', 17, 9}}},
        {"blank panel, rotation, black",
         0,
         0,
         0,
         {{"ISendBlankPanel", "ON"}, {"BPageRotate180", "ON"}, {"FBlackManagement", "TEXTINBLACK"}},
         {{'F', 10, 1}, {'B', 23, 1}, {'F', 23, kAbsent}, {'F', 19, 12}}},
        // The Oravin table alone.
        {"table D", 0, model::kOravin, 0, {}, {{'F', 2, 300},  {'F', 3, 300},      {'F', 7, 5},    {'F', 8, 0},
                                               {'F', 11, 128}, {'F', 12, 253},     {'B', 12, 253}, {'F', 13, 200},
                                               {'F', 19, 11},  {'F', 20, 18},      {'F', 24, 16},  {'F', 31, 3},
                                               {'F', 32, 3},   {'F', 61, 22},      {'F', 16, 31},  {'D', 60, 2},
                                               {'D', 62, 0},   {'D', 68, kAbsent}, {'D', 76, 68},  {'C', 77, 0}}},
        {"table E",
         0,
         model::kModel20,
         0,
         {},
         {{'F', 12, 249}, {'D', 77, 23}, {'D', 78, 26}, {'F', 21, 18}, {'F', 14, 29}}},
        {"table C", 0, model::kDumaro, 0, {}, {{'D', 51, 104}, {'D', 60, 2}, {'D', 62, 1}, {'F', 40, kAbsent}}},
        {"table B",
         1,
         model::kLunetra,
         0,
         {},
         {{'D', 59, 1000}, {'F', 5, 1024}, {'F', 22, kAbsent}, {'F', 27, kAbsent}, {'F', 17, 9}}},
    };
    for (const Case& c : cases) {
        // Built even when the code is 0, but the rig then gets a null pointer instead, so a case
        // without a device mode is not the same as one whose resolution is 0.
        platform::DEVMODEW dm = devModeOf(c.devMode);
        // The rig receives addresses of the table and the device mode, so both have to last until
        // convert has run. The table belongs to the fixture's set, and dm lives as long as this
        // round of the loop.
        ConversionRig rig(c.family, c.model != 0 ? defaultTableOf(c.model) : nullptr, c.devMode != 0 ? &dm : nullptr);
        // Features must be in place before convert, which reads them from the rig.
        rig.features.values = c.features;
        rig.converter->convert();
        for (const Expect& e : c.expected) {
            // Any letter other than D, C or F selects the back, so a mistyped letter would test
            // the back map without complaint.
            const GDataOptions& map = e.map == 'D'   ? rig.document
                                      : e.map == 'C' ? rig.card
                                      : e.map == 'F' ? rig.front
                                                     : rig.back;
            if (e.value == kAbsent) {
                // Absence needs its own question, since an option may hold 0 as a proper value:
                // key 78 is expected to be set to 0 when no printing mode is given. A failure
                // prints the case name, the letter and the key, such as F40.
                EXPECT_FALSE(map.hasOption(e.key)) << c.name << ": " << e.map << e.key;
            } else {
                EXPECT_EQ(map.getOption(e.key), e.value) << c.name << ": " << e.map << e.key;
            }
        }
    }
    // The log gathers messages from all the cases, so each line needs only one case to produce it.
    // The first comes from a resolution of 600 x 300 and the IGBlackSub warning from the
    // four-digit value.
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [gpd_feature_std_resolution::convert] [DPI: 600 X 300]"));
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [gpd_feature_send_iqla::convert] [IqlaOption: OFF]"));
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [OptionsConverter::updateBlackSubsStrategyOptions] [WARNING - "
                             "IGBlackSub: Bad format - Option skipped]"));
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [OptionsConverter::convert] [front option 2: 300]"));
}

// The converter is built directly here, with null for every helper except the options and
// features. The rig only lends its maps and feature values; its own converter is not run, so
// whatever appears in the maps was written by the one under test.
TEST_F(RawOptionsConverter, MissingFacesAndConverters) {
    // A job with no back face and no default table: writes go to the faces that exist.
    ConversionRig rig(0);
    GDataOptionsSet frontOnly;
    frontOnly.document = &rig.document;
    frontOnly.front = &rig.front;
    OptionsConverter converter(nullptr, frontOnly, &rig.features, nullptr, nullptr, nullptr, 0, nullptr);
    // IFTextRegion needs a rectangle manager, which this converter does not have, so it has to log
    // a warning and carry on with the other features.
    rig.features.values = {{"IFTextRegion", "1x1x2x2"}, {"passthrough", "x"}, {"IFBlackCustom", "/none"}};
    converter.convert();
    EXPECT_EQ(rig.front.getOption(2), 300);
    // The back map exists in the rig but was not handed over, so an empty map shows that values
    // meant for both faces were dropped for the missing one.
    EXPECT_TRUE(rig.back.values().empty());
    EXPECT_TRUE(root_.logged("[WARNING - NULL rectangle manager]"));
    // These five calls have nothing to check afterwards: returning from a null converter without
    // crashing is the whole test.
    OptionsConverter::updateTextRegionOptions(nullptr, "1x1x2x2", 0);
    OptionsConverter::updateBlackSubsStrategyOptions(nullptr);
    gpd_feature_passthrough::update(nullptr, "x");
    gpd_feature_trackXdata::addKyvMagData(nullptr);
    gpd_feature_trackXdata::addLunMagData(nullptr);
}

// A region is written left x top x right x bottom. At 600 dpi only the vertical numbers are
// halved: 10x20x300x120 becomes left 10, top 10, right 300, bottom 60. The resolution must
// therefore be known before regions are turned into rectangles.
TEST_F(RawOptionsConverter, TextRegionsAndNoTransferAreas) {
    ConversionRig rig(0);
    rig.features.values = {
        {"Resolution", "DPI600"}, {"IFTextRegion", "10x20x300x120"}, {"IBTextRegion", "5x6x7x8(258);1x2x3x4;9"}};
    rig.converter->convert();
    ASSERT_EQ(rig.frontRects.size(), 1u);
    const auto* r = rig.frontRects.at(0);
    EXPECT_EQ((std::vector<int32_t>{r->left, r->top, r->right, r->bottom, r->type}),
              (std::vector<int32_t>{10, 10, 300, 60, 0}));
    // Read from the end: "9" first (its bottom), then 1x2x3x4, then 5x6x7x8 of type 258 & 0xFF; back at 600 dpi
    // too (both faces take the resolution).
    ASSERT_EQ(rig.backRects.size(), 3u);
    // Parsing runs backwards, so a lone number is a bottom edge and lands in the first rectangle.
    // Halving 9 gives 4.5, which is stored as 5. The top edge of 6 in the last rectangle becomes
    // 3.
    EXPECT_EQ(rig.backRects.at(0)->bottom, 5);
    EXPECT_EQ(rig.backRects.at(2)->type, 2);
    EXPECT_EQ(rig.backRects.at(2)->top, 3);
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [OptionsConverter::updateTextRegionOptions] [600/1200 DPI management]"));

    // An empty region is one rectangle of zeros; a bad character or a fifth number stops the parsing.
    struct Case {
        const char* text;
        size_t rectangles;
    } cases[] = {{"", 1}, {"a1x2x3x4;1x2x3x4", 1}, {"1x2x3x4;a1x2x3x4", 0}, {"9x1x2x3x4", 0}, {"1x2x3x4:5x6x7x8", 2}};
    for (const auto& c : cases) {
        ConversionRig one(0);
        OptionsConverter::updateTextRegionOptions(one.converter.get(), c.text, 0);
        EXPECT_EQ(one.frontRects.size(), c.rectangles) << c.text;
    }
    EXPECT_TRUE(root_.logged("[WARNING - Parsing error (9x1x2x3x4)]"));

    // Lunetra no-transfer areas: "B," and the block length less one, then the block, front in slot 4.
    ConversionRig lunetra(1);
    // The front value is well formed and the back one is not, so one slot must fill while the
    // other stays empty: a bad area is dropped without stopping the conversion.
    lunetra.features.values = {{"IFNoTransferAreas", "0x0x100x50"}, {"IBNoTransferAreas", "oops"}};
    lunetra.converter->convert();
    // The explicit length of 5 is needed because the text holds zero bytes; without it the string
    // would end after P.
    std::string block("\x1cP\0\0\0", 5);
    // The command that follows is 16 bytes long with its newline, and 15 is that length less one.
    // With the 6 bytes before it the block has 22 bytes, which is why the entry ahead of it says
    // B,21.
    block += static_cast<char>(15);
    block += "\x1bP1,0,0,100,50.\n";
    EXPECT_EQ(lunetra.slot(4), (std::vector<ConversionRig::Entry>{{"B,21,", 16001, 0}, {block, 16000, 0}}));
    EXPECT_TRUE(lunetra.slot(6).empty());
}

// A bitmap path fills a slot only if the management keyword of the same face asks for a bitmap. In
// the first case the back path has no such keyword, so only slot 2 is filled. The colour profile
// needs no keyword and takes slot 6, but family 1 ignores it and fills only slot 1 from its back
// UV bitmap.
TEST_F(RawOptionsConverter, CustomResourcesFillTheirSlots) {
    struct Case {
        int32_t family;
        std::map<std::string, std::string> features;
        std::vector<int> filled;
    } cases[] = {
        {0, {{"IFBlackCustom", "/b.bmp"}, {"FBlackManagement", "BMPBLACK"}, {"IBBlackCustom", "/c.bmp"}}, {2}},
        {0,
         {{"IFOverlayCustom", "/o.bmp"},
          {"FOverlayManagement", "BMPVARNISH"},
          {"IBOverlaySecondCustom", "/s.bmp"},
          {"BOverlaySecondManagement", "BMPVARNISH"}},
         {0, 8}},
        {0,
         {{"GPrintingMode", "RW_2IN1"},
          {"IBRwCustom", "/r.bmp"},
          {"BRwManagement", "BMPREWRITE"},
          {"IBOverlayCustom", "/o.bmp"}},
         {5}},
        {0, {{"IGColorProfileCustom", "/p.icc"}}, {6}},
        {1, {{"IGColorProfileCustom", "/p.icc"}, {"IBUvCustom", "/u.bmp"}, {"BUvManagement", "BMPUV"}}, {1}},
    };
    for (const auto& c : cases) {
        ConversionRig rig(c.family);
        rig.features.values = c.features;
        rig.converter->convert();
        std::vector<int> filled;
        // Slots are visited in rising order, so the expected lists must be sorted too, as in 0 and
        // 8.
        for (int slot = 0; slot < ResourceReaders::kSlots; ++slot) {
            if (rig.resources.get(slot) != nullptr) {
                filled.push_back(slot);
            }
        }
        // The features are in a sorted map, so the name shown on failure is the first in
        // alphabetical order: FBlackManagement for the first case, not the IFBlackCustom written
        // first.
        EXPECT_EQ(filled, c.filled) << c.features.begin()->first;
    }
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [OptionsConverter::convert] [custom panel - slot:2 file:/b.bmp]"));
    // A custom bitmap given only by the default table is not used.
    OptionTable table = {{"IFBlackCustom", "/b.bmp"}, {"FBlackManagement", "BMPBLACK"}};
    // No features are set here, so both the path and the keyword can come only from the table.
    // Slot 2 staying empty, where the same pair given by the job filled it, shows that custom
    // files are taken from the job alone.
    ConversionRig rig(0, &table);
    rig.converter->convert();
    EXPECT_EQ(rig.resources.get(2), nullptr);
}

} // namespace

namespace {

// One feature at a time, without defaults: every keyword of a step and the option it sets.
TEST_F(RawOptionsConverter, EachKeywordSetsItsOption) {
    // Some rows differ only by family: FULLUV sets key 22 to 20 in family 1 and leaves it absent
    // in family 0. RIGHT_UNIT is 1 as an input tray but 4 as an output tray or reject box. Numbers
    // may stand alone or follow VAL, and trailing letters are ignored, so 3x gives 3. Text without
    // a number depends on the feature: abc gives a panel shift of 0, while x gives a monochrome
    // speed of 10.
    struct Row {
        int32_t family;
        const char* feature;
        const char* keyword;
        char map;
        int32_t key;
        int32_t value;
    } rows[] = {
        {0, "Resolution", "DPI3001200", 'F', 3, 1200},
        {0, "Resolution", "DPI300600", 'B', 3, 600},
        {0, "Resolution", "DPI600", 'F', 3, 600},
        {0, "Resolution", "DPI300260", 'F', 3, 260},
        {0, "Resolution", "DPI300", 'F', 2, 300},
        {0, "PaperSize", "CR80 (Lunetra)", 'F', 5, 1024},
        {0, "PaperSize", "LUNETRACR80", 'F', 6, 650},
        {0, "PaperSize", "CR128X54", 'F', 5, 1520},
        {0, "PaperSize", "CR140X54", 'F', 5, 1664},
        {0, "PaperSize", "CR165X54", 'F', 5, 1960},
        {0, "PaperSize", "CR210X54", 'F', 5, 2488},
        {0, "PaperSize", "CR86X50", 'F', 6, 600},
        {0, "PaperSize", "CR109X50", 'F', 5, 1296},
        {0, "PaperSize", "CR120X50", 'F', 5, 1424},
        {0, "PaperSize", "CR128X50", 'F', 5, 1520},
        {0, "PaperSize", "CR140X50", 'F', 5, 1664},
        {0, "PaperSize", "CR150X50", 'B', 5, 1784},
        {0, "PaperSize", "A4", 'F', 5, 1016},
        {0, "FBlackManagement", "ALLBLACKPOINT", 'F', 19, 11},
        {0, "BBlackManagement", "BMPBLACK", 'B', 19, 13},
        {0, "GRibbonType", "RC_YMCKOS", 'D', 59, 3},
        {0, "GRibbonType", "RC_YMCKOO", 'D', 59, 13},
        {0, "GRibbonType", "RC_YMCKOOS", 'D', 59, 15},
        {0, "GRibbonType", "RC_YMCKOK", 'D', 59, 4},
        {0, "GRibbonType", "RC_YMCKOKS13", 'D', 59, 9},
        {0, "GRibbonType", "RC_YMCKOKS13", 'F', 40, 3},
        {1, "GRibbonType", "RC_YMCKI_A", 'D', 59, 1004},
        {1, "GRibbonType", "RC_YMCKH_A", 'D', 59, 1003},
        {1, "GRibbonType", "RC_YMCFK_A", 'D', 59, 1002},
        {0, "GRibbonType", "RC_YMCKO", 'D', 59, 0},
        {1, "GRibbonType", "RC_YMCKO", 'D', 59, 0},
        {0, "GRibbonType", "RM_SOKO", 'D', 59, 12},
        {0, "GRibbonType", "RM_KWHITE", 'D', 59, 105},
        {0, "GRibbonType", "RM_KRED", 'D', 59, 103},
        {0, "GRibbonType", "RM_KGREEN", 'D', 59, 102},
        {0, "GRibbonType", "RM_KBLUE", 'D', 59, 101},
        {0, "GRibbonType", "RM_KSCRATCH", 'D', 59, 108},
        {0, "GRibbonType", "RM_KMETALSILVER", 'D', 59, 107},
        {0, "GRibbonType", "RM_KMETALGOLD", 'D', 59, 106},
        {0, "GRibbonType", "RM_KSIGNATURE", 'D', 59, 114},
        {0, "GRibbonType", "RM_KWAX", 'D', 59, 112},
        {0, "GRibbonType", "RM_KARDENT", 'D', 59, 115},
        {0, "GRibbonType", "RM_HOLO", 'D', 59, 91},
        {0, "GRibbonType", "XYZ", 'D', 59, 0},
        {0, "GDuplexMode", "DUPLEX_MC", 'F', 17, 10},
        {0, "GDuplexMode", "DUPLEX_MC", 'B', 17, 9},
        {0, "GDuplexMode", "DUPLEX_CC", 'F', 24, 15},
        {0, "GRwDuvo", "MBLUE", 'D', 78, 25},
        {0, "GRwDuvo", "RBLACK", 'D', 78, 27},
        {0, "GRwDuvo", "CUSTOM_FRONT", 'D', 78, 28},
        {0, "GRwDuvo", "CUSTOM_DUPLEX", 'D', 78, 28},
        {0, "FHalftoning", "DITHERING", 'F', 24, 14},
        {0, "BHalftoning", "THRESHOLD", 'B', 24, 16},
        {0, "GSmoothing", "STDSMOOTH", 'F', 8, 7},
        {0, "GSmoothing", "EXADVSMOOTH", 'B', 8, 8},
        {0, "IPostSmoothing", "NOSMOOTH", 'F', 8, 0},
        {0, "IPostSmoothing", "STDSMOOTH", 'F', 9, 7},
        {0, "IPostSmoothing", "ADVSMOOTH", 'B', 9, 8},
        {0, "IPostSmoothing", "ADVSMOOTH", 'F', 7, 5},
        {0, "GInputTray", "FEEDER", 'D', 55, 70},
        {0, "GInputTray", "MANUAL", 'D', 55, 77},
        {0, "GInputTray", "AUTO", 'D', 55, 66},
        {0, "GInputTray", "PRINTER", 'D', 55, 0},
        {1, "GInputTray", "RIGHT_UNIT", 'D', 55, 1},
        {0, "GOutputTray", "HOPPER", 'D', 56, 68},
        {0, "GOutputTray", "MANUAL", 'D', 56, 77},
        {0, "GOutputTray", "BEZEL", 'D', 56, 73},
        {0, "GOutputTray", "REJECT", 'D', 56, 75},
        {1, "GOutputTray", "LEFT_STACKER", 'D', 56, 1},
        {1, "GOutputTray", "RIGHT_UNIT", 'D', 56, 4},
        {0, "GRejectBox", "DEFAULTREJECT", 'D', 57, 68},
        {0, "GRejectBox", "MANUAL", 'D', 57, 77},
        {0, "GRejectBox", "BEZEL", 'D', 57, 73},
        {0, "GRejectBox", "REJECT", 'D', 57, 75},
        {1, "GRejectBox", "RIGHT_UNIT", 'D', 57, 4},
        {0, "GFeederCfg", "AUTO", 'D', 58, 48},
        {0, "GFeederCfg", "ALTERNATE", 'D', 58, 97},
        {0, "GFeederCfg", "FEEDER1", 'D', 58, 49},
        {0, "GFeederCfg", "FEEDER2", 'D', 58, 50},
        {0, "GFeederCfg", "FEEDER4", 'D', 58, 52},
        {0, "GFeederCfg", "OTHER", 'D', 58, 0},
        {0, "BColorBrightness", "VAL3", 'B', 26, 3},
        {0, "BMonochromeContrast", "VAL4", 'B', 29, 4},
        {0, "FOverlayContrast", "VAL5", 'F', 30, 5},
        {0, "BRwPrintingTemperature", "VAL6", 'B', 44, 6},
        {0, "FRwErasingTemperature", "VAL7", 'F', 45, 7},
        {0, "BRwPrintingSpeed", "VAL8", 'B', 46, 8},
        {0, "FRwErasingSpeed", "VAL9", 'F', 47, 9},
        {1, "BGammaFactor", "VAL2", 'B', 28, 2},
        {0, "GMagT2Encoding", "ISO2", 'D', 53, 2},
        {0, "GMagT1Encoding", "ISO3", 'D', 52, 3},
        {0, "GMagT1Encoding", "C2", 'D', 52, 5},
        {0, "GMagT3Encoding", "JIS2", 'D', 54, 6},
        {0, "GMagT3Encoding", "C4", 'D', 54, 7},
        {0, "GMagT1Encoding", "NONE", 'D', 52, 0},
        {0, "GMagCoercivity", "HICO", 'D', 51, 104},
        {0, "GShortPanelManagement", "AUTO", 'B', 40, 3},
        {0, "GMonoPanelManagement", "CUSTOM", 'F', 42, 2},
        {0, "GOverlayPanelManagement", "AUTO", 'F', 43, 3},
        {0, "IColorPanelShiftXS", "9", 'F', 32, 9},
        {0, "IColorPanelShiftXE", "VAL8", 'B', 33, 8},
        {0, "IMonoPanelShiftXS", "7", 'F', 34, 7},
        {0, "IOverlayPanelShiftXS", "6", 'F', 36, 6},
        {0, "IOverlayPanelShiftXE", "5", 'F', 37, 5},
        {0, "IOverlayPanelShiftYS", "4", 'F', 38, 4},
        {0, "IOverlayPanelShiftYE", "3x", 'B', 39, 3},
        {0, "IShortPanelShift", "abc", 'F', 31, 0},
        {0, "IGTextRectErr", "VAL0", 'D', 60, 0},
        {0, "IGTextRectErr", "-1", 'D', 60, 2},
        {0, "IGSendSpoolerSession", "ON", 'D', 62, 1},
        {0, "IGSendPrintStatusDisableMode", "OFF", 'D', 63, 0},
        {0, "IGStrictPageSetup", "OFF", 'F', 61, 22},
        {0, "IGSendIQLA", "OFF", 'D', 68, kAbsent},
        {0, "IGIQLABY", "VAL1", 'D', 69, 1},
        {0, "IGIQLACY", "VAL2", 'D', 70, 2},
        {0, "IGIQLABM", "VAL3", 'D', 71, 3},
        {0, "IGIQLABC", "VAL4", 'D', 73, 4},
        {0, "IGIQLACC", "VAL5", 'D', 74, 5},
        {0, "IGMonochromeSpeed", "VAL6", 'D', 75, 6},
        {0, "IGMonochromeSpeed", "x", 'D', 75, 10},
        {0, "GColorProfileRendering", "PERCEPTUAL", 'F', 16, 31},
        {0, "GColorProfileRendering", "OTHER", 'F', 16, kAbsent},
        {1, "FUvManagement", "FULLUV", 'F', 22, 20},
        {1, "BUvManagement", "BMPUV", 'B', 22, 21},
        {0, "FUvManagement", "FULLUV", 'F', 22, kAbsent},
        {0, "FGamma", "ON", 'F', 27, 1},
        {1, "BBlackPrinting", "ON", 'B', 17, 10},
        {0, "FBlackPrinting", "ON", 'F', 17, 9},
    };
    for (const Row& r : rows) {
        // A new rig for each row keeps an option set by one keyword from satisfying the check of a
        // later one.
        ConversionRig rig(r.family);
        // The assignment replaces the whole feature map, so everything else the converter sets in
        // this round comes from its built-in values.
        rig.features.values = {{r.feature, r.keyword}};
        rig.converter->convert();
        const GDataOptions& map = r.map == 'D'   ? rig.document
                                  : r.map == 'C' ? rig.card
                                  : r.map == 'F' ? rig.front
                                                 : rig.back;
        // IGSendIQLA set to OFF has to leave key 68 absent, whereas IGSendPrintStatusDisableMode
        // set to OFF has to store a 0 under key 63; the two branches keep those outcomes apart.
        if (r.value == kAbsent) {
            EXPECT_FALSE(map.hasOption(r.key)) << r.feature << "=" << r.keyword;
        } else {
            EXPECT_EQ(map.getOption(r.key), r.value) << r.feature << "=" << r.keyword << " " << r.map << r.key;
        }
    }
}

} // namespace
