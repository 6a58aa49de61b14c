// The ribbon-dependent driver settings brought in line with the ribbon, over a settings library that records
// every set and push: the rule of each setting, the order and stop rules of the whole update, and the
// magnetic-track settings after a printer initialisation.
#include "FixedRibbonList.h"
#include "PrinterInfo/DriverSettingRules.h"
#include "Setting/ISettingLibrary.h"

#include "DuplexPresetItemManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Settings by key; each set is recorded as "key=value", each push as "push key".
class RecordingSettings : public quillon::ISettingLibrary {
public:
    void* Create(const std::string&, const std::u16string&, const std::u16string&, const std::u16string&) override {
        return this;
    }
    void Delete(void*) override {}
    void SelectWriter(void*, const std::string&) override {}
    void SelectReader(void*, const std::string&) override {}
    bool Pull(void*) override { return true; }
    bool PushValue(void*, const std::string& key) override {
        calls.push_back("push " + key);
        return refusePush.count(key) == 0;
    }
    bool ContainsKey(void*, const std::string& key) override { return values.count(key) != 0; }
    bool IsEnable(void*, const std::string& key) override { return disabled.count(key) == 0; }
    bool GetValue(void*, const std::string& key, std::string* value) override {
        auto found = values.find(key);
        if (found == values.end()) {
            return false;
        }
        *value = found->second;
        return true;
    }
    bool SetValue(void*, const std::string& key, const std::string& value) override {
        if (refuseSet.count(key) != 0) {
            return false;
        }
        calls.push_back(key + "=" + value);
        values[key] = value;
        return true;
    }
    // The sets only, in order.
    std::vector<std::string> Sets() const {
        std::vector<std::string> sets;
        for (const auto& call : calls) {
            if (call.rfind("push ", 0) != 0) {
                sets.push_back(call);
            }
        }
        return sets;
    }

    std::map<std::string, std::string> values;
    std::set<std::string> disabled;
    std::set<std::string> refuseSet;
    std::set<std::string> refusePush;
    std::vector<std::string> calls;
};

// Ribbon 4 "YMCKO" (overlay, black, short) with presets: key 0 "DUPLEX_CC" (front 4, back 6), key 1
// "DUPLEX_CM" (front 4, back 5), key 2 "DUPLEX_MM" (front 5, back 5); default preset key 1.
// Ribbon 5 "KO" (overlay, black), ribbon 6 "MONO" (no overlay, no black), ribbon 7 "YMC" (neither panel, not
// short) with one preset "DUPLEX_YMC" as default.
class RibbonList : public quillontest::FixedRibbonList {
public:
    RibbonList() {
        auto ymcko = RibbonItemManager::Create(4, "", "", "", "YMCKO", 4, 0, true, true, false, true);
        ymcko->AddDuplexPreset(0, DuplexPresetItemManager::Create(10, "DUPLEX_CC", "", "", 4, 6, false));
        ymcko->AddDuplexPreset(1, DuplexPresetItemManager::Create(11, "DUPLEX_CM", "", "", 4, 5, false));
        ymcko->AddDuplexPreset(2, DuplexPresetItemManager::Create(12, "DUPLEX_MM", "", "", 5, 5, false));
        ymcko->SetDefaultUIDuplexPresetID(1);
        items_[4] = std::move(ymcko);
        items_[5] = RibbonItemManager::Create(5, "", "", "", "KO", 5, 0, true, true, true, false);
        items_[6] = RibbonItemManager::Create(6, "", "", "", "MONO", 6, 0, false, false, true, false);
        auto ymc = RibbonItemManager::Create(7, "", "", "", "YMC", 7, 0, false, false, false, false);
        ymc->AddDuplexPreset(0, DuplexPresetItemManager::Create(20, "DUPLEX_YMC", "", "", 7, 7, false));
        ymc->SetDefaultUIDuplexPresetID(0);
        items_[7] = std::move(ymc);
    }
};

// A driver that has every setting of the update, with a ribbon 4 chosen and its preset 2.
std::map<std::string, std::string> DriverValues() {
    return {{"GRibbonType", "YMCKO"},          {"Duplex", "NONE"},
            {"GDuplexType", "DUPLEX_CM"},      {"IGDuplexPreset", "2"},
            {"GShortPanelManagement", "ON"},   {"FBlackManagement", "TEXTBLACK"},
            {"BBlackManagement", "TEXTBLACK"}, {"FOverlayManagement", "CUSTOM"},
            {"BOverlayManagement", "CUSTOM"},  {"GMagT1Encoding", "ISO1"},
            {"GMagT2Encoding", "ISO2"},        {"GMagT3Encoding", "ISO3"},
            {"GPipeDetection", "CUSTOM"},      {"IPipeDefinition", "A|B"}};
}

utility::DriverSettingsUpdate Update(const std::string& ribbon) {
    utility::DriverSettingsUpdate update;
    update.push = true;
    update.ribbonIdentifier = ribbon;
    update.presetText = "2";
    update.duplexSet = false;
    update.presetUnset = false;
    update.autoRibbonMode = true;
    update.ribbonTypeChanged = false;
    update.autoMagTrackMode = false;
    update.optionBitA = true; // flip-over module present
    update.optionBitB = false;
    return update;
}

class DriverSettingRule : public ::testing::Test {
protected:
    bool RunUpdate(const utility::DriverSettingsUpdate& update) {
        return utility::UpdateDriverSettings(settings_, &settings_, &ribbons_, update);
    }
    RecordingSettings settings_;
    RibbonList ribbons_;
};

TEST_F(DriverSettingRule, RibbonChangeInAutomaticModeTakesTheNewRibbonAndItsDefaultPreset) {
    settings_.values = DriverValues();
    settings_.values["GRibbonType"] = "KO";
    auto update = Update("4");
    update.ribbonTypeChanged = true;
    EXPECT_TRUE(RunUpdate(update));
    EXPECT_EQ(settings_.Sets(),
              (std::vector<std::string>{"GRibbonType=YMCKO", "GDuplexType=DUPLEX_CM", "IGDuplexPreset=2",
                                        "GShortPanelManagement=OFF", "FBlackManagement=ALLBLACKPOINT",
                                        "FOverlayManagement=FULLVARNISH"}));
    // Every set is pushed right after it.
    ASSERT_EQ(settings_.calls.size(), 12u);
    EXPECT_EQ(settings_.calls[1], "push GRibbonType");

    // Not in automatic mode the ribbon code stays; the presets still follow the changed type.
    settings_.calls.clear();
    update.autoRibbonMode = false;
    EXPECT_TRUE(RunUpdate(update));
    EXPECT_EQ(settings_.Sets(), (std::vector<std::string>{"GDuplexType=DUPLEX_CM", "IGDuplexPreset=2"}));
}

TEST_F(DriverSettingRule, WithoutFlipOverDuplexIsSwitchedOffAndTheBackRowsSkipped) {
    settings_.values = DriverValues();
    settings_.values["Duplex"] = "HORIZONTAL";
    auto update = Update("6");
    update.duplexSet = true;
    update.optionBitA = false;
    EXPECT_TRUE(RunUpdate(update));
    // Front side: ribbon 6 itself, which has neither panel.
    EXPECT_EQ(settings_.Sets(),
              (std::vector<std::string>{"Duplex=NONE", "GShortPanelManagement=OFF", "FBlackManagement=NOBLACKPOINT",
                                        "FOverlayManagement=NOVARNISH"}));

    // With the module the duplex stays, and the sides come from the stored preset 2 (front 4, back 5).
    settings_.calls.clear();
    settings_.values["Duplex"] = "HORIZONTAL";
    update = Update("4");
    update.duplexSet = true;
    settings_.disabled = {"GShortPanelManagement"};
    EXPECT_TRUE(RunUpdate(update));
    EXPECT_TRUE(settings_.Sets().empty()) << settings_.Sets().front();
    // The preset unset: default preset 1, front 4 and back 5 both get their panels set anew.
    update.presetUnset = true;
    update.presetText = "0";
    settings_.values["GDuplexType"] = "UNKNOWN_MODE";
    EXPECT_TRUE(RunUpdate(update));
    EXPECT_EQ(settings_.Sets(),
              (std::vector<std::string>{"GDuplexType=DUPLEX_CM", "IGDuplexPreset=2", "FBlackManagement=ALLBLACKPOINT",
                                        "BBlackManagement=ALLBLACKPOINT", "FOverlayManagement=FULLVARNISH",
                                        "BOverlayManagement=FULLVARNISH"}));
}

TEST_F(DriverSettingRule, PresetSearchFindsTheDriversDuplexModeAmongThePresets) {
    settings_.values = DriverValues();
    settings_.values["GDuplexType"] = "DUPLEX_MM"; // the mode of key 2
    settings_.disabled = {"GShortPanelManagement", "FBlackManagement", "FOverlayManagement"};
    auto update = Update("4");
    update.presetUnset = true;
    update.presetText = "0";
    EXPECT_TRUE(RunUpdate(update));
    EXPECT_EQ(settings_.Sets(), (std::vector<std::string>{"IGDuplexPreset=3"}));
    EXPECT_EQ(settings_.values["GDuplexType"], "DUPLEX_MM");

    // The rule alone shows what it hands on to the next rule.
    update.presetUnset = true;
    update.presetText = "0";
    EXPECT_TRUE(utility::ApplyDriverSettingRule("GDuplexType", settings_, &settings_, &ribbons_, update));
    EXPECT_FALSE(update.presetUnset);
    EXPECT_EQ(update.presetText, "3");
}

TEST_F(DriverSettingRule, MagneticTracksFollowTheJisOption) {
    struct Case {
        bool jis;
        std::vector<std::string> sets;
    } cases[] = {
        {true, {"GMagT1Encoding=JIS2", "GMagT2Encoding=NONE", "GMagT3Encoding=NONE"}},
        {false, {"GMagT1Encoding=ISO1", "GMagT2Encoding=ISO2", "GMagT3Encoding=ISO3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jis);
        settings_.values = DriverValues();
        settings_.calls.clear();
        auto update = Update("4");
        update.autoMagTrackMode = true;
        update.optionBitB = c.jis;
        settings_.disabled = {"GShortPanelManagement", "FBlackManagement", "FOverlayManagement"};
        EXPECT_TRUE(RunUpdate(update));
        EXPECT_EQ(settings_.Sets(), c.sets);
    }
    // Without the automatic magnetic-track mode nothing changes.
    settings_.calls.clear();
    EXPECT_TRUE(RunUpdate(Update("4")));
    EXPECT_TRUE(settings_.Sets().empty());
}

TEST_F(DriverSettingRule, PipeDefinitionIsResetOnlyWhileDetectionIsDefault) {
    struct Case {
        const char* detection; // null: no value
        bool result;
        std::vector<std::string> sets;
    } cases[] = {
        {"DEFAULT", true, {"IPipeDefinition=||"}},
        {"CUSTOM", true, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detection == nullptr ? "absent" : c.detection);
        settings_.values = {{"IPipeDefinition", "A|B"}};
        if (c.detection != nullptr) {
            settings_.values["GPipeDetection"] = c.detection;
        }
        settings_.calls.clear();
        auto update = Update("4");
        EXPECT_EQ(utility::ApplyDriverSettingRule("IPipeDefinition", settings_, &settings_, &ribbons_, update),
                  c.result);
        EXPECT_EQ(settings_.Sets(), c.sets);
    }
}

TEST_F(DriverSettingRule, AFailedSetOrPushOrAMissingRibbonEndsTheUpdate) {
    // The push of the ribbon code fails: nothing after it is set.
    settings_.values = DriverValues();
    settings_.refusePush = {"GRibbonType"};
    auto update = Update("4");
    update.ribbonTypeChanged = true;
    EXPECT_FALSE(RunUpdate(update));
    EXPECT_EQ(settings_.Sets(), (std::vector<std::string>{"GRibbonType=YMCKO"}));

    // A refused black-panel set stops before the overlay and magnetic tracks.
    settings_.refusePush.clear();
    settings_.refuseSet = {"FBlackManagement"};
    settings_.calls.clear();
    update.autoMagTrackMode = true;
    EXPECT_FALSE(RunUpdate(update));
    EXPECT_EQ(settings_.Sets().back(), "GShortPanelManagement=OFF");

    // A ribbon the list does not know: the ribbon code is left as it is and the update fails.
    settings_.refuseSet.clear();
    settings_.calls.clear();
    update = Update("99");
    update.ribbonTypeChanged = true;
    EXPECT_FALSE(RunUpdate(update));
    EXPECT_TRUE(settings_.Sets().empty());
    EXPECT_EQ(settings_.values["GRibbonType"], "YMCKO");

    // A setting the model lacks is skipped, not a failure.
    settings_.values = DriverValues();
    settings_.values.erase("GShortPanelManagement");
    settings_.values.erase("FBlackManagement");
    settings_.calls.clear();
    update = Update("7");
    update.ribbonTypeChanged = true;
    update.autoMagTrackMode = true;
    EXPECT_TRUE(RunUpdate(update));
    EXPECT_EQ(settings_.Sets(),
              (std::vector<std::string>{"GRibbonType=YMC", "GDuplexType=DUPLEX_YMC", "IGDuplexPreset=1",
                                        "FOverlayManagement=NOVARNISH", "GMagT1Encoding=ISO1", "GMagT2Encoding=ISO2",
                                        "GMagT3Encoding=ISO3"}));
}

} // namespace
