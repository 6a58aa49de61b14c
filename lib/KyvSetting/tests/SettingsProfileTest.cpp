// Settings profiles: the saved document (checked by xmllint), loading it back into the same or another
// handle, profiles the handle partly or wholly refuses, and the reader-formatted "key=value" profile.
#include "CardPrinterMachine.h"
#include "KyvBase.h"
#include "ChildProcess.h"
#include "LogCapture.h"
#include "SettingManager/SettingManager.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace KyvSettingInternal;
using kyvsettingtest::CardPrinterMachine;
using kyvsettingtest::LogCapture;

namespace {

class KyvSettingProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine_.Ready());
        manager_ = Make();
        ASSERT_NE(manager_, nullptr);
    }
    std::unique_ptr<SettingManager> Make() {
        auto manager = std::make_unique<SettingManager>("DRV,RW;QL1,RW", name_.c_str(), CardPrinterMachine::kModel,
                                                        folder_.c_str(), nullptr);
        return manager->Initialize() ? std::move(manager) : nullptr;
    }
    static std::string Value(const char* text) { return text != nullptr ? text : "<null>"; }

    // A profile of one item, for the refusal cases.
    static std::string OneItem(const std::string& key, const std::string& value, bool withType = true) {
        std::string type = withType ? "<type type=\"SettingType\" version=\"1.0\"><compatibility type=\"String\" "
                                      "version=\"1.0\">DRV</compatibility><values type=\"String\" version=\"1.0\">"
                                      "TEXT</values><enable type=\"String\" version=\"1.0\">true</enable></type>"
                                    : "";
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Data><SettingsMap type=\"List\" version=\"1.0\"><item "
               "type=\"Pair\" version=\"1.0\"><key type=\"String\" version=\"1.0\">" +
               key + "</key><value type=\"SettingData\" version=\"1.0\"><value type=\"String\" version=\"1.0\">" +
               value + "</value><bound type=\"String\" version=\"1.0\">true</bound>" + type +
               "</value></item></SettingsMap></Data>";
    }

    CardPrinterMachine machine_;
    std::u16string name_ = machine_.PrinterName();
    std::u16string folder_ = CardPrinterMachine::ModelsFolder();
    std::unique_ptr<SettingManager> manager_;
};

} // namespace

TEST_F(KyvSettingProfileTest, SavedProfileIsWellFormedAndLoadsBack) {
    ASSERT_TRUE(manager_->SetValue("IContrast", "17", false));
    ASSERT_TRUE(manager_->SetValue("UILanguage", "de", false));
    const char* saved = manager_->SaveProfile();
    ASSERT_NE(saved, nullptr);
    const std::string profile = saved;
    EXPECT_EQ(profile.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    EXPECT_NE(profile.find("<key type=\"String\" version=\"1.0\">IContrast</key>"), std::string::npos);
    // Every setting in key order.
    EXPECT_LT(profile.find(">Duplex<"), profile.find(">GDuplexType<"));
    EXPECT_LT(profile.find(">PaperSize<"), profile.find(">UILanguage<"));

    const std::string file = machine_.RootPath() + "/profile.xml";
    {
        std::ofstream out(file, std::ios::binary);
        out << profile;
    }
    std::string output;
    EXPECT_EQ(kyvtest::RunProgram("/usr/bin/xmllint", {"--noout", file}, 10000, &output), 0) << output;

    // Loaded into the same handle nothing changes; into a fresh one it carries the values over.
    EXPECT_TRUE(manager_->LoadProfile(profile));
    EXPECT_EQ(Value(manager_->GetValue("IContrast")), "17");
    auto other = Make();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->LoadProfile(profile));
    EXPECT_EQ(Value(other->GetValue("IContrast")), "17");
    EXPECT_EQ(Value(other->GetValue("UILanguage")), "de");
    // A profile writes nothing out.
    std::string stored;
    EXPECT_EQ(machine_.ReadList("QLSettings", &stored), 2u);
    // Saving again replaces the handle's text with the same document.
    EXPECT_EQ(Value(manager_->SaveProfile()), profile);
}

TEST_F(KyvSettingProfileTest, RefusedKeysAndValuesAreSkippedOneByOne) {
    LogCapture log;
    EXPECT_TRUE(manager_->LoadProfile(OneItem("NoSuchKey", "1")));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING,
                             "SettingManager::LoadProfile : invalid key or value skipped for key 'NoSuchKey'"));
    // The handle's own type decides: 25 is outside IContrast's range, whatever the profile's type says.
    EXPECT_TRUE(manager_->LoadProfile(OneItem("IContrast", "25")));
    EXPECT_EQ(Value(manager_->GetValue("IContrast")), "10");
    EXPECT_TRUE(manager_->LoadProfile(OneItem("IContrast", "19")));
    EXPECT_EQ(Value(manager_->GetValue("IContrast")), "19");
    // The handle's bound flag stays: an unbound setting takes the value but is still unbound.
    EXPECT_TRUE(manager_->LoadProfile(OneItem("INoDefault", "4")));
    EXPECT_FALSE(manager_->IsBound("INoDefault"));
}

TEST_F(KyvSettingProfileTest, TextsThatAreNotProfilesChangeNothing) {
    LogCapture log;
    for (const std::string& text : {std::string("not xml at all"), std::string("<Data><SettingsMap/></Data>"),
                                    OneItem("IContrast", "3", false), std::string()}) {
        EXPECT_FALSE(manager_->LoadProfile(text)) << text;
    }
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "FactorySettingsCollection::Build failed : unable to load map"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING, "SettingManager::LoadProfile failed : Build failed - no change"));
    EXPECT_EQ(Value(manager_->GetValue("IContrast")), "10");
}

TEST_F(KyvSettingProfileTest, FormattedProfileSpeaksTheReadersLanguage) {
    // The driver reader: enabled, bound driver settings, keys and values in the driver's words.
    EXPECT_EQ(Value(manager_->SaveReaderFormattedProfile()), "Duplex=OFF;Brightness=0;IComment= ;Contrast=10");
    ASSERT_TRUE(manager_->SetValue("INoDefault", "2", false));
    ASSERT_TRUE(manager_->SetValue("GDuplexType", "1", false));
    EXPECT_EQ(Value(manager_->SaveReaderFormattedProfile()),
              "Duplex=FRONT;Brightness=0;IComment= ;Contrast=10;INoDefault=2");
    ASSERT_TRUE(manager_->SelectReader("QL1"));
    EXPECT_EQ(Value(manager_->SaveReaderFormattedProfile()), "UILanguage=en;UIRibbonMode=0");
}
