// The setting manager over a spooler printer and a scripted printer link: initialisation, the buffered and
// full-sync modes, validation, pulls and pushes that stop at a failing key, and the selection of connectors.
#include "CardPrinterMachine.h"
#include "KyvBase.h"
#include "LogCapture.h"
#include "ScriptedDevice.h"
#include "SettingManager/SettingManager.h"

#include <gtest/gtest.h>

using namespace KyvSettingInternal;
using kyvsettingtest::CardPrinterMachine;
using kyvsettingtest::LogCapture;
using kyvsettingtest::MultiString;
using kyvsettingtest::ScriptedDevice;

namespace {

class KyvSettingManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(machine_.Ready()); }

    // Returns null when Initialize fails, so a test can check a refused description by comparing
    // the result with null. The device is needed just for descriptions that name the printer
    // connector.
    std::unique_ptr<SettingManager> Make(const std::string& description,
                                         const char16_t* model = CardPrinterMachine::kModel,
                                         IKyvMclInterface* device = nullptr) {
        auto manager = std::make_unique<SettingManager>(description, name_.c_str(), model, folder_.c_str(), device);
        if (!manager->Initialize()) {
            return nullptr;
        }
        return manager;
    }
    // The getters answer null for "no value", and a std::string must not be built from null. The
    // marker text turns that case into an ordinary mismatch with a readable message.
    static std::string Value(const char* text) { return text != nullptr ? text : "<null>"; }

    // The name is taken from the machine, so the machine has to be declared first.
    CardPrinterMachine machine_;
    std::u16string name_ = machine_.PrinterName();
    std::u16string folder_ = CardPrinterMachine::ModelsFolder();
};

} // namespace

TEST_F(KyvSettingManagerTest, InitialisationNeedsAReaderOrAWriter) {
    // Each description is a list of "connector,direction" entries separated by semicolons. An
    // unknown connector is reported for the direction that was asked for, while an unknown
    // direction such as "X" selects neither a reader nor a writer. "DRV,W;BAD,W" shows that one
    // bad entry fails the whole manager, even next to a good one.
    struct Case {
        const char* description;
        const char* logged;
    } failures[] = {
        {"", "SettingManager::Initialize failed : reader and writer NULL"},
        {"FOO,RW", "SettingManager::Initialize failed : unable to build reader"},
        {"DRV,W;BAD,W", "SettingManager::Initialize failed : unable to build writer"},
        {"DRV,X", "SettingManager::Initialize failed : reader and writer NULL"},
    };
    for (const Case& c : failures) {
        // A new capture for each case keeps a message logged by an earlier one from satisfying
        // this check.
        LogCapture log;
        EXPECT_EQ(Make(c.description), nullptr) << c.description;
        EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, c.logged)) << c.description;
    }
    // A model folder without "settings.xml" gives an empty collection, not a failure.
    LogCapture log;
    auto empty = Make("DRV,RW", u"NoSuchModel");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetCollectionSize(), 0);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "FactorySettingsCollection::Build failed : unable to load map"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "FactoryValueFormattor::Build failed : unable to load map (Driver)"));
    // With an empty collection the lookup itself fails, which is logged as an error, unlike a
    // known key that is merely unbound.
    EXPECT_EQ(empty->GetValue("IContrast"), nullptr);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SettingsCollection::Get - key (IContrast) not found"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR,
                             "SettingManager::GetValue failed : no value is associated to the key 'IContrast'"));
}

TEST_F(KyvSettingManagerTest, BufferedModeValidatesAndWaitsForThePush) {
    LogCapture log;
    auto manager = Make("DRV,RW");
    ASSERT_NE(manager, nullptr);
    // Before any pull: settings loaded bound answer their file value, the others nothing.
    EXPECT_EQ(Value(manager->GetValue("IContrast")), "10");
    EXPECT_EQ(manager->GetValue("INoDefault"), nullptr);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING, "SettingManager::GetValue failed : Unbound value (key: INoDefault)"));
    // Disabled settings are neither returned nor set (logged as traces only).
    log.Clear();
    EXPECT_EQ(manager->GetValue("IDisabled"), nullptr);
    EXPECT_FALSE(manager->SetValue("IDisabled", "B", false));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_DEBUG, "SettingManager::SetValue failed : key 'IDisabled' is disable"));
    // The log was cleared just before the disabled key was used, so these lines come from those
    // two calls alone. One line at a higher level fails the test.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.level, KYVBASE_LOG_DEBUG) << line.text;
    }
    // A value outside the range changes nothing.
    EXPECT_FALSE(manager->SetValue("IContrast", "21", false));
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_DEBUG, "SettingManager::SetValue failed : value '21' for key 'IContrast' is invalid"));
    EXPECT_EQ(Value(manager->GetValue("IContrast")), "10");
    EXPECT_FALSE(manager->SetValue("NoSuchKey", "1", false));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR,
                             "SettingManager::SetValue failed : key 'NoSuchKey' is not handle by the current manager"));

    // 20 is the upper bound of "RANGE:0,20" and is accepted, while 21 was refused above.
    ASSERT_TRUE(manager->SetValue("IContrast", "20", false));
    ASSERT_TRUE(manager->SetValue("INoDefault", "3", false));
    std::string stored;
    // Code 2 means the list does not exist yet: the two accepted values are held in the manager
    // only.
    EXPECT_EQ(machine_.ReadList("QLSettings", &stored), 2u) << "nothing is written before the push";
    ASSERT_TRUE(manager->Push());
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    // The list alternates names and values. Names are the mapped ones, so "IContrast" appears as
    // "Contrast", whereas "INoDefault" keeps its own. Settings that were not changed are written
    // with their defaults, and the disabled one and the user-interface ones are absent.
    EXPECT_EQ(stored,
              MultiString({"Duplex", "OFF", "Brightness", "0", "IComment", " ", "Contrast", "20", "INoDefault", "3"}));
}

TEST_F(KyvSettingManagerTest, PullReadsThroughTheSelectedReader) {
    // Both lists are filled beforehand so that each reader has something different to find. The
    // duplex value is stored as the word "BOTH" and must come back as "2".
    ASSERT_EQ(machine_.WriteList("QLSettings", MultiString({"Contrast", "7", "Duplex", "BOTH"})), 0u);
    ASSERT_EQ(machine_.WriteList("UISettings", MultiString({"UILanguage", "fr"})), 0u);
    auto manager = Make("DRV,RW;QL1,RW");
    ASSERT_NE(manager, nullptr);
    // No reader has been selected yet, so this pull goes through the first connector in the
    // description, DRV.
    ASSERT_TRUE(manager->Pull());
    EXPECT_EQ(Value(manager->GetValue("IContrast")), "7");
    EXPECT_EQ(Value(manager->GetValue("GDuplexType")), "2");
    // Absent from the list: back to the default state.
    EXPECT_EQ(Value(manager->GetValue("IBrightness")), "0");
    // The key is missing from the list and has no default, so it ends up unbound and answers null,
    // whereas "IBrightness" above falls back to 0.
    EXPECT_EQ(manager->GetValue("INoDefault"), nullptr);
    // The user-interface settings are not the driver reader's.
    EXPECT_EQ(Value(manager->GetValue("UILanguage")), "en");
    // Selecting a reader loads nothing by itself; the next Pull does, this time from "UISettings".
    EXPECT_TRUE(manager->SelectReader("QL1"));
    ASSERT_TRUE(manager->Pull());
    EXPECT_EQ(Value(manager->GetValue("UILanguage")), "fr");
    // "DEV" is not part of the description, so it cannot be selected.
    EXPECT_FALSE(manager->SelectReader("DEV"));

    // One connector: selecting its own name answers true, any other false.
    auto single = Make("QL1,RW");
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->SelectReader("QL1"));
    EXPECT_TRUE(single->SelectWriter("QL1"));
    EXPECT_FALSE(single->SelectWriter("DRV"));
}

TEST_F(KyvSettingManagerTest, FullSyncReadsAndWritesEachValueAtOnce) {
    auto manager = Make("DRV,RW");
    ASSERT_NE(manager, nullptr);
    // From here GetValue goes to the stored list every time. The two reads below see 4 and then 5
    // with no Pull between them.
    manager->SetFullSync(true);
    ASSERT_EQ(machine_.WriteList("QLSettings", MultiString({"Foreign", "keep", "Contrast", "4"})), 0u);
    EXPECT_EQ(Value(manager->GetValue("IContrast")), "4");
    ASSERT_EQ(machine_.WriteList("QLSettings", MultiString({"Foreign", "keep", "Contrast", "5"})), 0u);
    EXPECT_EQ(Value(manager->GetValue("IContrast")), "5");
    // A set value is stored at once, and the other keys stay.
    ASSERT_TRUE(manager->SetValue("IContrast", "6", false));
    std::string stored;
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    // "Contrast" is changed in place and "Foreign", which the manager does not know, survives, so
    // the write merges into the existing list instead of rebuilding it.
    EXPECT_EQ(stored, MultiString({"Foreign", "keep", "Contrast", "6"}));
    // Pull and push have nothing to do.
    ASSERT_EQ(machine_.WriteList("QLSettings", MultiString({"Contrast", "1"})), 0u);
    // Both answer true without touching the list. A push that did write would have replaced the 1
    // with the 6 set earlier.
    EXPECT_TRUE(manager->Pull());
    EXPECT_TRUE(manager->Push());
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Contrast", "1"}));
}

TEST_F(KyvSettingManagerTest, PushValueWritesTheHeldValueAsItIs) {
    auto manager = Make("DRV,RW");
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->SetValue("IContrast", "13", false));
    // The refused 99 leaves the 13 in place, and that is the value the next call writes.
    EXPECT_FALSE(manager->SetValue("IContrast", "99", false));
    // With true as the last argument the text passed in is ignored: the empty string is neither
    // validated nor stored, and the held 13 is written.
    ASSERT_TRUE(manager->SetValue("IContrast", "", true));
    std::string stored;
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    // A single key is written, so the defaults a full Push would add, such as "Brightness", are
    // not there.
    EXPECT_EQ(stored, MultiString({"Contrast", "13"}));
    // An unbound setting pushed alone is removed from the list.
    manager->Unbind("IContrast");
    EXPECT_FALSE(manager->IsBound("IContrast"));
    ASSERT_TRUE(manager->SetValue("IContrast", "", true));
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    // The list becomes empty but still exists: ReadList answers 0, not the 2 of a list that was
    // never written.
    EXPECT_EQ(stored, MultiString({}));
}

TEST_F(KyvSettingManagerTest, AFailingKeyStopsThePullUnlessToldToGoOn) {
    LogCapture log;
    ScriptedDevice device;
    device.answers[ScriptedDevice::Framed("Rem;1")] = "1";
    // Sends are numbered from 0, so the first one succeeds and the second one fails, which the log
    // below ties to "GDuplexType".
    device.failSendNumber = 1;
    auto manager = Make("PRN,RW", CardPrinterMachine::kModel, &device);
    ASSERT_NE(manager, nullptr);
    // Gives a key after the failing one a known value, so that a pull that went on past the
    // failure would be noticed.
    ASSERT_TRUE(manager->SetValue("PStandby", "30", false));
    EXPECT_FALSE(manager->Pull());
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SettingManager::Pull failed : unable to read value (GDuplexType)"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SettingManager::Pull failed : STOP"));
    EXPECT_EQ(Value(manager->GetValue("PStandby")), "30") << "keys after the failing one are untouched";

    manager->SetContinueOnError(true);
    // The device numbers its sends by the size of this list. Without the clear the count would go
    // on from the first pull, and send 1 would not come round again to fail.
    device.sent.clear();
    device.failSendNumber = 1;
    device.answers[ScriptedDevice::Framed("Rsdt")] = "45";
    // Going on does not hide the failure: the later keys are read, as "PStandby" shows with 45,
    // but the result is still false.
    EXPECT_FALSE(manager->Pull());
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SettingManager::Pull failed : Continue"));
    EXPECT_EQ(Value(manager->GetValue("PStandby")), "45");
}

TEST_F(KyvSettingManagerTest, APushThatStopsStoresNothing) {
    LogCapture log;
    // An existing list makes a partial write visible, as any change to it could only come from the
    // push.
    ASSERT_EQ(machine_.WriteList("QLSettings", MultiString({"Contrast", "7"})), 0u);
    auto manager = Make("DRV,RW");
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->SetValue("IContrast", "20", false));
    // Accepted by its type, but too large for the settings list.
    ASSERT_TRUE(manager->SetValue("IComment", std::string(17000, 'c'), false));
    EXPECT_FALSE(manager->Push());
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SettingManager::Push failed : unable to read value (IComment)"));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SettingManager::Push failed : STOP"));
    std::string stored;
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    // The list is exactly as it was: neither the valid 20 nor a default was added. The driver list
    // is stored when the push completes, not key by key.
    EXPECT_EQ(stored, MultiString({"Contrast", "7"}));
}

TEST_F(KyvSettingManagerTest, OneDirectionOnly) {
    LogCapture log;
    auto readers = Make("DRV,R");
    ASSERT_NE(readers, nullptr);
    // Setting a value needs no writer in buffered mode, as it changes just the held value. The
    // missing writer shows at Push.
    EXPECT_TRUE(readers->SetValue("IContrast", "3", false));
    EXPECT_FALSE(readers->Push());
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "SettingManager::Push failed : null writer"));
    EXPECT_FALSE(readers->SelectWriter("DRV"));

    auto writers = Make("DRV,W");
    ASSERT_NE(writers, nullptr);
    // The two directions differ: a pull without a reader succeeds with a warning, while a push
    // without a writer fails with an error.
    EXPECT_TRUE(writers->Pull());
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_WARNING, "SettingManager::Pull with null reader"));
    EXPECT_EQ(writers->SaveReaderFormattedProfile(), nullptr);
}

TEST_F(KyvSettingManagerTest, KeysTypesAndResets) {
    LogCapture log;
    auto manager = Make("DRV,RW");
    ASSERT_NE(manager, nullptr);
    const int size = manager->GetCollectionSize();
    // The count belongs to the card model's settings file, so adding or removing a setting there
    // means changing this number. Valid indexes run from 0 to 14; 15 and -1 both answer null.
    ASSERT_EQ(size, 15);
    EXPECT_EQ(Value(manager->GetSettingKey(0)), "Duplex");
    EXPECT_EQ(Value(manager->GetSettingKey(size - 1)), "UIRibbonMode");
    EXPECT_EQ(manager->GetSettingKey(size), nullptr);
    EXPECT_EQ(manager->GetSettingKey(-1), nullptr);
    EXPECT_TRUE(manager->ContainsKey("IContrast"));
    // Keys are case-sensitive.
    EXPECT_FALSE(manager->ContainsKey("icontrast"));
    EXPECT_EQ(Value(manager->GetAllowedValues("IContrast")), "RANGE:0,20");
    EXPECT_EQ(Value(manager->GetCompatibilityDescription("IContrast")), "DRV;DRVP");
    EXPECT_EQ(Value(manager->GetDefaultValue("IContrast")), "10");
    EXPECT_TRUE(manager->IsEnable("IContrast"));
    EXPECT_FALSE(manager->IsEnable("IDisabled"));
    EXPECT_FALSE(manager->IsEnable("Nope"));
    EXPECT_EQ(manager->GetAllowedValues("Nope"), nullptr);
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR,
                             "SettingManager::GetAllowedValue failed : no value is associated to the key 'Nope'"));
    // Unbind returns nothing, so the warning is the one sign that the key was unknown.
    manager->Unbind("Nope");
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_WARNING, "SettingManager::Unbind failed : no value is associated to the key 'Nope'"));

    ASSERT_TRUE(manager->SetValue("IContrast", "2", false));
    // Binds a setting that has no default, so the reset has to unbind it, while "IContrast" goes
    // from 2 back to 10.
    ASSERT_TRUE(manager->SetValue("INoDefault", "2", false));
    manager->ResetToDefault();
    EXPECT_EQ(Value(manager->GetValue("IContrast")), "10");
    EXPECT_FALSE(manager->IsBound("INoDefault"));
    std::string stored;
    // Code 2 again: neither the two sets nor the reset created the list.
    EXPECT_EQ(machine_.ReadList("QLSettings", &stored), 2u) << "a reset writes nothing";
}
