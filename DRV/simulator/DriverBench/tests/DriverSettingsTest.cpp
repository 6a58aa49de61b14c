// The driver's settings as the filter gathers them: the model's defaults of the settings the driver keeps, and
// a stored list laid over them.
#include "DriverSettings.h"

#include "TestPaths.h"

#include <gtest/gtest.h>
#include <map>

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

} // namespace
