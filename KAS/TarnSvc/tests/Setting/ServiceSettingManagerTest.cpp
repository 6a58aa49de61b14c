// The setting manager in process, over the settings library and a spooler printer of a private machine root:
// configuration and initialisation, the session life cycle with its import rule, the set rules and the codes
// of every failure.
#include "SettingFixture.h"

#include "ServiceSettingManager.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

namespace {

using namespace Tarn;
using settingtest::kSettingDriver;
using settingtest::kSettingModel;
using settingtest::kSettingPrinter;

// The configuration in the form the manager takes it: two lists in which the value at an index
// belongs to the name at the same index.
struct Lists {
    ConfigList names;
    ConfigList values;
    // Replaces the value of a name that is already there and does not add a second entry, so a
    // test can change one setting of the fixture without leaving a duplicate.
    void Set(const std::string& name, const std::string& value) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                values[i] = value;
                return;
            }
        }
        // Both lists grow together; adding to one alone would shift every later pair.
        names.push_back(name);
        values.push_back(value);
    }
};

// Prepares what a working manager needs: model files and a spooler printer under a private root,
// and a configuration that points to them. Creating the manager is left to each test, so it can
// alter the lists first.
class ServiceSettingManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingtest::WriteSettingModel(root_.Path() + "/models"));
        ASSERT_TRUE(settingtest::AddSettingPrinter(root_.Path()));
        lists_.Set("ServiceSettingManager.modelpathname", root_.Path() + "/models");
        // The number of driver entries; they are numbered from 1, each with a driver name and a
        // model name.
        lists_.Set("ServiceSettingManager.drvnb", "2");
        lists_.Set("ServiceSettingManager.drv1drvname", kSettingDriver);
        lists_.Set("ServiceSettingManager.drv1drvmodelname", "NoSuchModel");
        // A later entry of the same driver replaces the earlier one.
        lists_.Set("ServiceSettingManager.drv2drvname", kSettingDriver);
        lists_.Set("ServiceSettingManager.drv2drvmodelname", kSettingModel);
        lists_.Set("ServiceSettingManager.connectorsdescription", "DRV,RW");
        lists_.Set("ServiceSettingManager.selectwriterdescription", "DRV");
        lists_.Set("ServiceSettingManager.selectreaderdescription", "DRV");
    }

    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one. A null manager is caught before Initialize is called on it.
    std::unique_ptr<IServiceSettingManager> Ready() {
        std::unique_ptr<IServiceSettingManager> manager = ServiceSettingManager::Create(lists_.names, lists_.values);
        EXPECT_TRUE(manager && manager->Initialize());
        return manager;
    }

    // A session with the factory settings imported.
    std::string Imported(IServiceSettingManager& manager) {
        // The factory settings need no profile, hence the null pointer. Without this import the
        // session would refuse Get, Set and Export.
        std::string session, out;
        EXPECT_EQ(manager.BeginSession(kSettingPrinter, session), "0");
        EXPECT_EQ(manager.Import(session, IServiceSettingManager::kKindDefault, nullptr, out), "0");
        return session;
    }

    // Declared first, so it exists before the lists are filled with its path and is removed last.
    kyvtest::TempMachineRoot root_;
    Lists lists_;
};

TEST_F(ServiceSettingManagerTest, InitializeNeedsConnectorsWriterAndReader) {
    for (const char* key :
         {"ServiceSettingManager.connectorsdescription", "ServiceSettingManager.selectwriterdescription",
          "ServiceSettingManager.selectreaderdescription"}) {
        // A fresh copy for each round, so exactly one of the three descriptions is blank while the
        // other two stay valid.
        Lists lists = lists_;
        lists.Set(key, "");
        std::unique_ptr<IServiceSettingManager> manager = ServiceSettingManager::Create(lists.names, lists.values);
        // Creating the manager succeeds even with a blank description; only Initialize reports it.
        ASSERT_TRUE(manager);
        EXPECT_FALSE(manager->Initialize()) << key;
        // Not initialised: every operation answers "-32603" and leaves its output alone.
        std::string out = "untouched";
        EXPECT_EQ(manager->BeginSession(kSettingPrinter, out), "-32603");
        EXPECT_EQ(manager->EndSession("SET000001", out), "-32603");
        EXPECT_EQ(manager->Set("SET000001", "IContrast=3", out), "-32603");
        EXPECT_EQ(manager->Get("SET000001", "IContrast", out), "-32603");
        EXPECT_EQ(manager->Import("SET000001", 2, nullptr, out), "-32603");
        EXPECT_EQ(manager->Export("SET000001", 1, out), "-32603");
        // One string went through all six calls, so this single check shows that none of them
        // wrote to it.
        EXPECT_EQ(out, "untouched");
    }
    std::unique_ptr<IServiceSettingManager> manager = Ready();
    EXPECT_FALSE(manager->Initialize()); // only once

    // The cast reaches accessors that are used here on the concrete class. The pointer owns
    // nothing and is good only as long as the manager lives.
    auto* concrete = static_cast<ServiceSettingManager*>(manager.get());
    EXPECT_EQ(concrete->ModelPath(), root_.Path() + "/models");
    // Two configured entries give one pair, because both name the same driver.
    EXPECT_EQ(concrete->DriverModels(), (std::map<std::string, std::string>{{kSettingDriver, kSettingModel}}));
}

TEST_F(ServiceSettingManagerTest, DriverEntriesDefaultAndCount) {
    Lists lists;
    lists.Set("ServiceSettingManager.drvnb", "1,0"); // ',' is a thousands separator: ten entries
    lists.Set("ServiceSettingManager.drv3drvname", "Third");
    lists.Set("ServiceSettingManager.drv3drvmodelname", "ThirdModel");
    auto manager = ServiceSettingManager::Create(lists.names, lists.values);
    // The driver table is already filled by Create, so this test never calls Initialize.
    auto* concrete = static_cast<ServiceSettingManager*>(manager.get());
    // The entries without a name all land on the default driver name; the last one wins.
    EXPECT_EQ(concrete->DriverModels(),
              (std::map<std::string, std::string>{{"Kyvern Unknown", ""}, {"Third", "ThirdModel"}}));
    // A count that is not a number means no entries at all, although the third driver is still in
    // the lists.
    lists.Set("ServiceSettingManager.drvnb", "many");
    manager = ServiceSettingManager::Create(lists.names, lists.values);
    // Cast anew, because the assignment above destroyed the manager that the earlier pointer led
    // to.
    EXPECT_TRUE(static_cast<ServiceSettingManager*>(manager.get())->DriverModels().empty());
}

// Follows one session through its life. Before an import it answers "1502", after its end "1500",
// and a second session is kept beside it for comparison.
TEST_F(ServiceSettingManagerTest, SessionsNeedAnImportAndEndOnce) {
    auto manager = Ready();
    std::string first, second, out;
    ASSERT_EQ(manager->BeginSession(kSettingPrinter, first), "0");
    ASSERT_EQ(manager->BeginSession(kSettingPrinter, second), "0");
    // Three letters and six digits. The size is asserted because the number is cut out of the name
    // below.
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first.substr(0, 3), "SET");
    // The second number is worked out from the first, so the test does not depend on where the
    // numbering stands. 4 gives 5, and 999999 wraps round to 1, so 0 is not used.
    EXPECT_EQ(second, ServiceSettingManager::SessionName(std::stoul(first.substr(3)) % 999999 + 1));

    EXPECT_EQ(manager->Get(first, "IContrast", out), "1502");
    EXPECT_EQ(manager->Set(first, "IContrast=3", out), "1502");
    EXPECT_EQ(manager->Export(first, IServiceSettingManager::kKindXml, out), "1502");
    EXPECT_EQ(manager->Import(first, IServiceSettingManager::kKindDefault, nullptr, out), "0");
    EXPECT_EQ(out, "OK");
    EXPECT_EQ(manager->Get(first, "IContrast", out), "0");
    EXPECT_EQ(out, "10");
    EXPECT_EQ(manager->Get(first, "INoSuchKey", out), "1400");
    EXPECT_EQ(out, "");
    // A disabled setting answers like one that does not exist.
    EXPECT_EQ(manager->Get(first, "IDisabled", out), "1400");

    // A failed import takes the import away again.
    EXPECT_EQ(manager->Import(first, IServiceSettingManager::kKindXml, "not a profile", out), "1402");
    EXPECT_EQ(manager->Get(first, "IContrast", out), "1502");
    // A kind that does not exist is reported as a failed import, with the same code as a bad
    // profile.
    EXPECT_EQ(manager->Import(first, 7, nullptr, out), "1402");
    // The second session has had no import, and that is reported before the unknown kind is looked
    // at.
    EXPECT_EQ(manager->Export(second, 7, out), "1502");

    EXPECT_EQ(manager->EndSession(first, out), "0");
    EXPECT_EQ(out, "OK");
    EXPECT_EQ(manager->EndSession(first, out), "1500");
    EXPECT_EQ(manager->Get(first, "IContrast", out), "1500");
    // A name that was never given out gets the same code as a session already ended.
    EXPECT_EQ(manager->EndSession("SET999999x", out), "1500");
    // second stays open: the manager deletes its handle when it goes.
}

TEST_F(ServiceSettingManagerTest, SetTakesExactlyOneKeyValuePair) {
    auto manager = Ready();
    const std::string session = Imported(*manager);
    struct Case {
        std::string data;
        std::string code;
    };
    // The data must hold one "=" with a usable key before it. Every refusal is "1401", whether the
    // form, the key or the value is at fault, whereas Get reports an unknown key as "1400".
    const Case cases[] = {
        {"IContrast=12", "0"},    {"IComment=", "0"},                                  // an empty value is set
        {"IContrast", "1401"},    {"IContrast=1=2", "1401"}, {"IContrast=21", "1401"}, // out of range
        {"INoSuchKey=1", "1401"}, {"IDisabled=B", "1401"},   {"=", "1401"},
    };
    for (const Case& c : cases) {
        // The old text shows that a refused Set empties the output, unlike a manager that is not
        // initialised, which leaves it alone.
        std::string out = "x";
        EXPECT_EQ(manager->Set(session, c.data, out), c.code) << c.data;
        EXPECT_EQ(out, c.code == "0" ? "OK" : "") << c.data;
    }
    std::string value;
    // Still the 12 of the first case: the refused values after it, "1=2" and 21, changed nothing.
    EXPECT_EQ(manager->Get(session, "IContrast", value), "0");
    EXPECT_EQ(value, "12");
    // The code tells a setting with an empty value from a failed read, which also gives an empty
    // output.
    EXPECT_EQ(manager->Get(session, "IComment", value), "0");
    EXPECT_EQ(value, "");
}

TEST_F(ServiceSettingManagerTest, ProfilesAndThePrinterRoundTrip) {
    auto manager = Ready();
    const std::string writer = Imported(*manager);
    std::string out, profile;
    // 17 differs from the factory value 10, so finding it later proves that it was carried over.
    ASSERT_EQ(manager->Set(writer, "IContrast=17", out), "0");
    ASSERT_EQ(manager->Set(writer, "GDuplexType=2", out), "0");
    // The XML goes into a string of its own, because the later exports overwrite the shared
    // output.
    ASSERT_EQ(manager->Export(writer, IServiceSettingManager::kKindXml, profile), "0");
    EXPECT_NE(profile.find("IContrast"), std::string::npos);
    ASSERT_EQ(manager->Export(writer, IServiceSettingManager::kKindText, out), "0");
    EXPECT_NE(out.find("IContrast=17"), std::string::npos) << out;
    // This export sends the settings to the printer, so the output is only a confirmation and
    // holds no profile.
    ASSERT_EQ(manager->Export(writer, IServiceSettingManager::kKindPrinter, out), "0");
    EXPECT_EQ(out, "OK");

    // Another session reads what the first pushed to the printer, and takes the profile.
    std::string reader;
    ASSERT_EQ(manager->BeginSession(kSettingPrinter, reader), "0");
    // The reader has imported nothing else so far, so the 17 it returns can only come from what
    // the writer stored with the printer.
    ASSERT_EQ(manager->Import(reader, IServiceSettingManager::kKindPrinter, nullptr, out), "0");
    ASSERT_EQ(manager->Get(reader, "IContrast", out), "0");
    EXPECT_EQ(out, "17");
    // Puts the session back on the factory settings first, so the profile is applied to them and
    // not to what came from the printer.
    ASSERT_EQ(manager->Import(reader, IServiceSettingManager::kKindDefault, nullptr, out), "0");
    ASSERT_EQ(manager->Import(reader, IServiceSettingManager::kKindXml, profile.c_str(), out), "0");
    ASSERT_EQ(manager->Get(reader, "GDuplexType", out), "0");
    EXPECT_EQ(out, "2");
}

TEST_F(ServiceSettingManagerTest, PrintersWithoutDriverEntryOrSpoolerEntry) {
    // The printer exists in the spooler, but its driver has no entry in the configuration.
    ASSERT_TRUE(settingtest::AddSettingPrinter(root_.Path(), "Other Printer", "Kyvern Other Driver"));
    auto manager = Ready();
    std::string session, out;
    // No entry for the driver: the session opens on an empty model folder name, a model without settings.
    ASSERT_EQ(manager->BeginSession("Other Printer", session), "0");
    ASSERT_EQ(manager->Import(session, IServiceSettingManager::kKindDefault, nullptr, out), "0");
    // The import succeeds because there is nothing to load, and each key is then simply unknown.
    EXPECT_EQ(manager->Get(session, "IContrast", out), "1400");
    // A printer the spooler does not know fails already at Begin, with the general error code and
    // no session name.
    EXPECT_EQ(manager->BeginSession("No Such Printer", out), "-32603");
    EXPECT_EQ(out, "");
}

} // namespace
