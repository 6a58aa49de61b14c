// Ribbon type management against the emulated printer: the status decides maker's ribbon or not, the type
// read, the acknowledgement, the type set in automatic ribbon mode, and what the driver-setting update gets.
#include "FixedRibbonList.h"
#include "SessionLinkFixture.h"

#include "PrinterInfo/RibbonTypeManager.h"

#include <map>
#include <memory>
#include <string>

namespace {

// Ribbons 4 (code "YMCKO", substitute 4), 1004 (code "STD", substitute 4).
class FakeRibbonList : public quillontest::FixedRibbonList {
public:
    FakeRibbonList() {
        Add(4, "YMCKO", 4);
        Add(1004, "STD", 4);
    }

private:
    void Add(int id, const char* code, int substitute) {
        items_[id] = RibbonItemManager::Create(id, "", "", "", code, substitute, 0, false, false, false, false);
    }
};

class FakeSettings : public utility::IDriverRibbonSettings {
public:
    bool Pull() override { return true; }
    bool ContainsKey(const char* key) override { return values.count(key) != 0; }
    bool IsEnabled(const char* key) override { return disabled.count(key) == 0; }
    bool GetValue(const char* key, std::string* value) override {
        auto found = values.find(key);
        if (found == values.end()) {
            return false;
        }
        *value = found->second;
        return true;
    }
    void UpdateDriverSettings(IRibbonItemListManager*, const utility::DriverSettingsUpdate& u) override {
        ++updates;
        last = u;
    }
    std::map<std::string, std::string> values{
        {"GRibbonType", "STD"}, {"Duplex", "NONE"}, {"IGDuplexPreset", "0"}, {"UIRibbonMode", "1"}};
    std::map<std::string, bool> disabled;
    int updates = 0;
    utility::DriverSettingsUpdate last;
};

class QuillonRibbonType : public quillontest::SessionLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        quillon::PrinterInfo info;
        info.portName = utility::ToWideString(kPort);
        info.portType = quillon::kPortTypeTcpIp;
        instance_ = std::make_unique<quillon::PrinterInstance>(
            info, utility::ToWideString(kPrinter), &logger_, u"0123456789ABCDEF0123456789ABCDEF01234567", settings_,
            quillon::RibbonListBuilder([](const std::wstring&) { return std::make_unique<FakeRibbonList>(); }));
        SetTuning(10, 5, 1);
        ASSERT_NO_FATAL_FAILURE(OpenSession());
        ASSERT_TRUE(control_.ClearJournal());
    }
    void Run(bool acknowledge) {
        utility::ManageRibbonType(&logger_, instance_.get(), com_.get(), &request_, acknowledge, &known_, &type_,
                                  &driver_);
    }
    void UnknownRibbon() { ASSERT_TRUE(control_.SetRawByte(5, 0x10)) << control_.LastError(); }

    FakeSettings driver_;
    int known_ = -2;
    int type_ = -2;
};

TEST_F(QuillonRibbonType, KnownRibbonIsReadAcknowledgedAndSetInAutomaticMode) {
    Run(true);
    EXPECT_EQ(known_, 1);
    EXPECT_EQ(type_, 4);
    EXPECT_EQ(CountJournal("command", "Rrt;type"), 1u);
    EXPECT_EQ(CountJournal("command", "Prca;0"), 1u);
    EXPECT_EQ(CountJournal("command", "Pr;4;t"), 1u);
    ASSERT_EQ(driver_.updates, 1);
    EXPECT_TRUE(driver_.last.ribbonTypeChanged); // driver "STD" -> substitute of 4, "YMCKO"
    EXPECT_EQ(driver_.last.ribbonIdentifier, "4");
    EXPECT_TRUE(driver_.last.presetUnset);
    EXPECT_FALSE(driver_.last.duplexSet);
    EXPECT_TRUE(logger_.Contains("[DEBUG  ] [ManageRibbonType] [Check ribbon type] [Kyvern]"));
    EXPECT_TRUE(logger_.Contains("[DEBUG  ] [ManageRibbonType] [pass]")) << quillontest::Dump(logger_);
}

TEST_F(QuillonRibbonType, UnknownRibbonWithoutAcknowledgeSendsNothing) {
    UnknownRibbon();
    Run(false);
    EXPECT_EQ(known_, 0);
    EXPECT_EQ(type_, -1);
    EXPECT_EQ(CountJournal("command"), 0u);
    EXPECT_EQ(driver_.updates, 0);
    EXPECT_TRUE(logger_.Contains("[ManageRibbonType] [Check ribbon type] [Unknown]"));
    EXPECT_TRUE(logger_.Contains("[DEBUG  ] [ManageRibbonType] [pass]"));
}

TEST_F(QuillonRibbonType, UnknownRibbonWithAcknowledgeAcksAndSelectsTheDefaultRibbon) {
    UnknownRibbon();
    driver_.values["GRibbonType"] = "OTHER";
    Run(true);
    EXPECT_EQ(known_, 0);
    EXPECT_EQ(CountJournal("command", "Prca;0"), 1u);
    EXPECT_EQ(CountJournal("command", "Rrt;type"), 0u);
    ASSERT_EQ(driver_.updates, 1);
    EXPECT_TRUE(driver_.last.ribbonTypeChanged); // 1004's substitute 4: "YMCKO"
    EXPECT_EQ(driver_.last.ribbonIdentifier, "4");
}

TEST_F(QuillonRibbonType, RefusedTypeReadKeepsKnownOnlyWithoutAcknowledge) {
    Reply("Rrt;type", "ERR RIB DETECTION");
    Run(false);
    EXPECT_EQ(known_, 1);
    EXPECT_EQ(type_, -1);
    EXPECT_TRUE(logger_.Contains("[Read ribbon type] [fail, Force ribbon type to Error]"));
    Run(true);
    EXPECT_EQ(known_, 0);
    EXPECT_EQ(type_, -1);
    EXPECT_TRUE(logger_.Contains("[Read ribbon type] [fail, Force ribbon type to Unknown]"));
    EXPECT_TRUE(logger_.Contains("[DEBUG  ] [ManageRibbonType] [fail]"));
}

TEST_F(QuillonRibbonType, TypeUnknownToTheListIsAckedButNotSet) {
    Reply("Rrt;type", "77");
    Run(true);
    EXPECT_EQ(known_, 1);
    EXPECT_EQ(type_, -1);
    EXPECT_EQ(CountJournal("command", "Prca;0"), 1u);
    EXPECT_EQ(CountJournal("command", "Pr;77;t"), 0u);
    EXPECT_TRUE(logger_.Contains("[pass] [but type not managed or incorrect, forced to unknown]"));
    EXPECT_TRUE(logger_.Contains("[DEBUG  ] [ManageRibbonType] [pass]"));
}

TEST_F(QuillonRibbonType, RibbonModeDecidesTheSetAndTheSelection) {
    driver_.values["UIRibbonMode"] = "0";
    Run(true);
    EXPECT_EQ(CountJournal("command", "Pr;4;t"), 0u);
    EXPECT_FALSE(driver_.last.ribbonTypeChanged);
    EXPECT_EQ(driver_.last.ribbonIdentifier, "1004"); // the driver's "STD"

    // "1" but disabled: the set is sent (value only), the driver ribbon code is not replaced.
    driver_.values["UIRibbonMode"] = "1";
    driver_.disabled["UIRibbonMode"] = true;
    Run(true);
    EXPECT_EQ(CountJournal("command", "Pr;4;t"), 1u);
    EXPECT_FALSE(driver_.last.ribbonTypeChanged);

    // A failed acknowledgement skips the set but not the driver-setting update.
    driver_.disabled.clear();
    Reply("Prca;0", "ERROR CDE");
    const int updates = driver_.updates;
    Run(true);
    EXPECT_EQ(CountJournal("command", "Pr;4;t"), 1u);
    EXPECT_EQ(driver_.updates, updates + 1);
}

} // namespace
