// Ribbon type management against the emulated printer: the status decides maker's ribbon or not, the type
// read, the acknowledgement, the type set in automatic ribbon mode, and what the driver-setting update gets.
#include "../BidiCom/PrinterLinkFixture.h"

#include "BidiCom/FactoryBidiComManager.h"
#include "IRibbonItemListManager.h"
#include "PrinterInfo/RibbonTypeManager.h"
#include "RibbonItemManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include <map>
#include <memory>
#include <string>

namespace {

// Ribbons 4 (code "YMCKO", substitute 4), 1004 (code "STD", substitute 4).
class FakeRibbonList : public IRibbonItemListManager {
public:
    FakeRibbonList() {
        Add(4, "YMCKO", 4);
        Add(1004, "STD", 4);
    }
    bool Initialize() override { return true; }
    IRibbonItemManager* GetRibbonItem(int id) const override {
        auto found = items_.find(id);
        return found == items_.end() ? nullptr : found->second.get();
    }
    int GetRibbonIDByGpdCode(const char* code) const override {
        for (const auto& item : items_) {
            if (code != nullptr && std::string(item.second->GetGpdRibbonCode()) == code) {
                return item.first;
            }
        }
        return 0;
    }
    int GetRibbonItemCount() const override { return static_cast<int>(items_.size()); }

private:
    void Add(int id, const char* code, int substitute) {
        items_[id] = RibbonItemManager::Create(id, "", "", "", code, substitute, 0, false, false, false, false);
    }
    std::map<int, std::unique_ptr<RibbonItemManager>> items_;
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

class QuillonRibbonType : public quillontest::PrinterLinkFixture {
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
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
        com_ = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance_.get(), &logger_,
                                                     reader_.get());
        ASSERT_NE(com_, nullptr);
        com_->EnableCommunication(nullptr, 1);
        ASSERT_EQ(com_->Open(&request_), 1) << quillontest::Dump(logger_);
        savedTimeout_ = com_->GetTimeout();
        com_->SetTimeout(2000);
        ASSERT_TRUE(control_.ClearJournal());
    }
    void TearDown() override {
        if (com_) {
            com_->SetTimeout(savedTimeout_);
            com_->Close(&request_);
        }
        com_.reset();
        reader_.reset();
    }
    void Run(bool acknowledge) {
        utility::ManageRibbonType(&logger_, instance_.get(), com_.get(), &request_, acknowledge, &known_, &type_,
                                  &driver_);
    }
    void Reply(const std::string& command, const std::string& reply) {
        ASSERT_TRUE(control_.SetReply(command, reply)) << control_.LastError();
    }
    void UnknownRibbon() {
        ASSERT_TRUE(control_.SetRawByte(5, 0x10)) << control_.LastError();
    }

    quillon::ComRequest request_{nullptr};
    uint32_t savedTimeout_ = 0;
    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::IBidiCom> com_;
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
