// The driver's settings as the filter gathers them: the model's defaults of the settings the driver keeps, and
// a stored list laid over them.
#include "DriverSettings.h"

#include "TestPaths.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using driverbench::OptionPairs;

TEST(DriverSettings, TheModelsDefaultsAreThoseOfTheSettingsTheDriverKeeps) {
    const std::string modelDir = kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR");
    const OptionPairs defaults = driverbench::modelDriverDefaults(modelDir.substr(0, modelDir.find_last_of('/')),
                                                                  modelDir.substr(modelDir.find_last_of('/') + 1));
    std::map<std::string, std::string> byName(defaults.begin(), defaults.end());
    EXPECT_EQ(byName.size(), defaults.size()) << "a name given twice";
    // Kept in the driver's list ("DRV"), or in it and in the document's ("DRV;DRVP").
    for (const auto& expected :
         {std::make_pair("FBlackManagement", "TEXTINBLACK"), std::make_pair("BBlackManagement", "ALLBLACKPOINT"),
          std::make_pair("GMagT1Encoding", "ISO1"), std::make_pair("IFBlackLevelValue", "100"),
          std::make_pair("GRibbonType", "YMCKO"), std::make_pair("GDuplexType", "SIMPLEX_C")}) {
        EXPECT_EQ(byName[expected.first], expected.second) << expected.first;
    }
    // The DEVMODE's ("DEV") come with the job's DEVMODE, the printer's own ("PRN") go to the printer.
    for (const char* other : {"Orientation", "Duplex", "GMagCoercivity", "PStandby", "IGMonochromeSpeed"}) {
        EXPECT_EQ(byName.count(other), 0u) << other;
    }
    EXPECT_TRUE(driverbench::modelDriverDefaults(modelDir, "NoSuchModel").empty());
}

TEST(DriverSettings, AStoredListLiesOverTheDefaults) {
    const OptionPairs defaults = {
        {"FBlackManagement", "TEXTINBLACK"}, {"GRibbonType", "YMCKO"}, {"IPipeDefinition", "||"}};
    const struct {
        OptionPairs stored;
        OptionPairs expected;
    } rows[] = {
        {{}, defaults},
        {{{"GRibbonType", "KO"}},
         {{"FBlackManagement", "TEXTINBLACK"}, {"GRibbonType", "KO"}, {"IPipeDefinition", "||"}}},
        // An empty text stays empty (the engine then keeps its own), a name of the list only is kept, the last of
        // a name given twice wins.
        {{{"IPipeDefinition", " "},
          {"Track1Data", "A"},
          {"FBlackManagement", "NOBLACKPOINT"},
          {"FBlackManagement", "ALLBLACKPOINT"}},
         {{"FBlackManagement", "ALLBLACKPOINT"},
          {"GRibbonType", "YMCKO"},
          {"IPipeDefinition", " "},
          {"Track1Data", "A"}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(driverbench::overlaySettings(defaults, row.stored), row.expected);
    }
}

// The bytes of a literal that holds zeros, without the literal's own final zero.
template <size_t N> std::vector<uint8_t> Bytes(const char (&text)[N]) {
    return std::vector<uint8_t>(text, text + N - 1);
}

// A settings list is read up to its final zero; a list cut short keeps its whole pairs only.
TEST(DriverSettings, AListIsReadToItsFinalZero) {
    const struct {
        std::vector<uint8_t> list;
        OptionPairs expected;
    } rows[] = {
        {Bytes("GRibbonType\0YMCKO\0FBlackManagement\0TEXTINBLACK\0\0"),
         {{"GRibbonType", "YMCKO"}, {"FBlackManagement", "TEXTINBLACK"}}},
        {Bytes("A\0\0\0"), {{"A", ""}}},           // an empty value
        {Bytes("A\0x\0\0B\0y\0\0"), {{"A", "x"}}}, // nothing after the final zero
        {Bytes("A\0x\0B\0"), {{"A", "x"}}},        // a name without its value
        {Bytes("A\0x\0B\0y"), {{"A", "x"}}},       // the last string cut off
        {{}, {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(driverbench::parseSettingsList(row.list.data(), row.list.size()), row.expected) << row.list.size();
    }
}

// The engine takes the ribbon, the faces, the levels and the smoothing in its own words; an empty text
// setting is left out, everything else goes as it is, in the same order.
TEST(DriverSettings, TheEngineTakesSomeSettingsInItsOwnWords) {
    const struct {
        OptionPairs settings;
        OptionPairs expected;
    } rows[] = {
        {{{"GRibbonType", "YMCKO"}}, {{"GRibbonType", "RC_YMCKO"}}},
        {{{"GRibbonType", "YMCS"}}, {{"GRibbonType", "RC_YMCKOS"}}},
        {{{"GRibbonType", "KO"}}, {{"GRibbonType", "RM_KO"}}},
        {{{"GRibbonType", "K_STANDARD"}}, {{"GRibbonType", "RM_KBLACK"}}},
        {{{"GRibbonType", "SILVER"}}, {{"GRibbonType", "RM_KMETALSILVER"}}},
        {{{"GRibbonType", "STD"}}, {{"GRibbonType", "RC_YMCKO"}}},
        {{{"GRibbonType", "RM_KO"}}, {{"GRibbonType", "RM_KO"}}}, // already the engine's
        {{{"GDuplexType", "SIMPLEX_C"}}, {{"GDuplexType", "DUPLEX_CC"}}},
        {{{"GDuplexType", "DUPLEX_CK"}}, {{"GDuplexType", "DUPLEX_CM"}}},
        {{{"GDuplexType", "DUPLEX_KK"}}, {{"GDuplexType", "DUPLEX_MM"}}},
        {{{"GDuplexType", "SIMPLEX_K"}}, {{"GDuplexType", "DUPLEX_MM"}}},
        {{{"FColorContrast", "-10"}, {"BOverlayContrast", "0"}, {"IGIQLACC", "10"}},
         {{"FColorContrast", "VAL0"}, {"BOverlayContrast", "VAL10"}, {"IGIQLACC", "VAL20"}}},
        {{{"FColorBrightness", "11"}, {"FColorContrast", "x"}}, {{"FColorBrightness", "11"}, {"FColorContrast", "x"}}},
        {{{"IGMonochromeSpeed", "1"}, {"IGMonochromeSpeed", "10"}, {"IGMonochromeSpeed", "0"}},
         {{"IGMonochromeSpeed", "VAL1"}, {"IGMonochromeSpeed", "VAL10"}, {"IGMonochromeSpeed", "0"}}},
        {{{"IPostSmoothing", "ON"}, {"IPostSmoothing", "OFF"}}, {{"IPostSmoothing", "ADVSMOOTH"}}},
        {{{"FOverlayManagement", "None"}, {"IPipeDefinition", " "}, {"GMagT1Encoding", "ISO1"}},
         {{"GMagT1Encoding", "ISO1"}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(driverbench::engineOptions(row.settings), row.expected) << row.settings.front().first;
    }
}

} // namespace
