/*
 * Checks how AppParamManager turns a settings map and registry values into one AppParam record. A
 * test writes the registry values it needs, initializes a manager with a map, directly or through
 * Filled, and compares the record's fields or the captured log lines. The registry writes have to
 * come before the manager is initialized. The cases cover defaults, the rules for single keys, the
 * numbered driver groups, refused driver counts, the tuning values and a repeated Initialize.
 */
#include "AppParam/AppParamManager.h"

#include "TempMachineRoot.h"
#include "TestSupport.h"
#include "Utility/TextUtility.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <algorithm>

using quillon::AppParam;
using quillon::AppParamManager;
using utility::DataMapW;
namespace reg = platform::registry;

namespace {

// The narrow form of the default AppRegPath that the tests below expect. If the two differed, the
// overrides would be written under a key the manager does not read.
constexpr const char* kDefaultRegPath = "Software\\Kyvern Duvo Printer\\KyvQLS";

// Runs one manager through its whole life and returns a copy of its record. The manager is gone on
// return, so a logger passed in also holds the destruction line and has to outlive this call.
AppParam Filled(const DataMapW& settings, quillontest::CapturingLogger* logger = nullptr) {
    AppParamManager manager(logger);
    manager.Initialize(settings);
    return manager.GetAppParam();
}

// GoogleTest builds a new fixture for each test, so each gets its own root_. The tests that expect
// defaults rely on finding no tuning values left by another test. The program directory set here
// is the prefix of the driver paths expected below.
class QuillonSvcAppParam : public ::testing::Test {
protected:
    kyvtest::TempMachineRoot root_;
    quillontest::ScopedEnv programDir_{"KYVERN_PROGRAM_DIR", "/opt/kyvern/bin"};
};

} // namespace

TEST_F(QuillonSvcAppParam, EmptyMapKeepsEveryDefault) {
    quillontest::CapturingLogger logger;
    const AppParam param = Filled({}, &logger);
    EXPECT_EQ(param.EnMessagePath, u"\\Ressource\\Message\\ui_en.xml");
    EXPECT_EQ(param.AppRegPath, u"Software\\Kyvern Duvo Printer\\KyvQLS");
    EXPECT_EQ(param.AppUniqueID, u"");
    EXPECT_EQ(param.SetupRegPath, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Ardent Suite_is1");
    // Searching backwards from position 0 makes this a test of the beginning. With the check of
    // the last four characters, it leaves the host in the middle open.
    EXPECT_EQ(param.SWCheckURL.rfind("http://", 0), 0u);
    EXPECT_EQ(param.SWCheckURL.substr(param.SWCheckURL.size() - 4), "/KAS");
    EXPECT_EQ(param.SWTarget, "KAS");
    EXPECT_EQ(param.CheckForSWUpdateSvc, 0);
    EXPECT_EQ(param.CheckForSWUpdateSvcDefState, 0);
    EXPECT_EQ(param.NbDriver, 0);
    EXPECT_EQ(param.PrintLogFilename, "Prnlog.log");
    EXPECT_EQ(param.PrintLogIsRelativeOutputdir, "true");
    EXPECT_EQ(param.PrintLogOutputdir, "Log");
    EXPECT_EQ(param.PrintLogRotation, "weekly");
    EXPECT_EQ(param.PrintLogCompression, "true");
    EXPECT_EQ(param.PrintLogPurgeAge, "1 months");
    EXPECT_TRUE(param.DriverTypes.empty());
    EXPECT_TRUE(param.ConnectorsDescription.empty());
    // The whole list is compared in order, so an additional line fails the test too: a map without
    // NbDriver must not log a refused driver count.
    EXPECT_EQ(logger.Messages(),
              (std::vector<std::string>{
                  "[INFO   ] [AppParamManager] [Creating] {quillon::AppParamManager::AppParamManager}",
                  "[INFO   ] [AppParamManager] [Initializing] {quillon::AppParamManager::Initialize}",
                  "[INFO   ] [AppParamManager] [Initializing] [pass] {quillon::AppParamManager::Initialize}",
                  "[INFO   ] [AppParamManager] [Destructing] {quillon::AppParamManager::~AppParamManager}"}));
}

TEST_F(QuillonSvcAppParam, SettingsFileKeysFollowTheirRules) {
    const std::u16string longId(256, u'x'); // one more than the field holds
    // A value made of just a line feed and a tab counts as empty. AppRegPath therefore keeps its
    // default, and SelectReaderDescription ends up as an empty text.
    const AppParam param = Filled({{u"EnMessagePath", u"\\Msg\\fr.xml"},
                                   {u"AppRegPath", u"\n\t"}, // empty value: not set
                                   {u"AppUniqueID", longId},
                                   {u"SetupRegPath", u"Software\\Setup"},
                                   {u"PrintLogFilename", u"Print.log"},
                                   {u"PrintLogIsRelativeOutputdir", u"0"},
                                   {u"PrintLogOutputdir", u"/var/log/kyvern"},
                                   {u"PrintLogRotation", u"daily"},
                                   {u"PrintLogCompression", u"true"}, // only "1" gives "true"
                                   {u"PrintLogPurgeAge", u"2 weeks"},
                                   {u"SWCheckURL", u"http://example.test/KAS"},
                                   {u"SWTarget", u"KAS2"},
                                   {u"CheckForSWUpdateSvc", u""}, // present with an empty value: 0
                                   {u"CheckForSWUpdateSvcDefState", u"1"},
                                   {u"ConnectorsDescription", u"connectors.xml"},
                                   {u"SelectWriterDescription", u"writer"},
                                   {u"SelectReaderDescription", u"\n\t"}});
    EXPECT_EQ(param.EnMessagePath, u"\\Msg\\fr.xml");
    EXPECT_EQ(param.AppRegPath, u"Software\\Kyvern Duvo Printer\\KyvQLS");
    EXPECT_EQ(param.AppUniqueID, u""); // does not fit 256 units with the terminator
    EXPECT_EQ(param.SetupRegPath, "Software\\Setup");
    EXPECT_EQ(param.PrintLogFilename, "Print.log");
    EXPECT_EQ(param.PrintLogIsRelativeOutputdir, "false");
    EXPECT_EQ(param.PrintLogOutputdir, "/var/log/kyvern");
    EXPECT_EQ(param.PrintLogRotation, "daily");
    // Leaving the key out gives "true" by default, but writing the word "true" gives "false",
    // since the stored text is derived from a comparison with "1".
    EXPECT_EQ(param.PrintLogCompression, "false");
    EXPECT_EQ(param.PrintLogPurgeAge, "2 weeks");
    EXPECT_EQ(param.SWCheckURL, "http://example.test/KAS");
    EXPECT_EQ(param.SWTarget, "KAS2");
    EXPECT_EQ(param.CheckForSWUpdateSvc, 0);
    EXPECT_EQ(param.CheckForSWUpdateSvcDefState, 1);
    EXPECT_EQ(param.ConnectorsDescription, "connectors.xml");
    EXPECT_EQ(param.SelectWriterDescription, "writer");
    EXPECT_EQ(param.SelectReaderDescription, "");

    // The other side of the length limit: 255 units and a terminator fill the 256 exactly, so the
    // text is kept whole, while the 256 units above were dropped rather than cut.
    const AppParam fits = Filled({{u"AppUniqueID", std::u16string(255, u'y')}, {u"PrintLogIsRelativeOutputdir", u"1"}});
    EXPECT_EQ(fits.AppUniqueID.size(), 255u);
    EXPECT_EQ(fits.PrintLogIsRelativeOutputdir, "true");
}

// Types are stored by driver name but paths by driver type. Three drivers therefore give three
// names, while drivers 1 and 2 share the path entries of type 1, where the later one wins.
TEST_F(QuillonSvcAppParam, DriverTablesAndTheirPaths) {
    const AppParam param = Filled({{u"NbDriver", u"3"},
                                   {u"Driver_Name_1", u"Kyvern Duvo Card Printer"},
                                   {u"Driver_Type_1", u"1"},
                                   {u"Driver_ModelPath_1", u"Models\\"},
                                   {u"Driver_ModelFileName_1", u"KyvernDuvo"},
                                   {u"Driver_RibbonFileName_1", u"ribbon_list.xml"},
                                   {u"Driver_Name_2", u"Kyvern Duvo Card Printer XL"},
                                   {u"Driver_Type_2", u"1"}, // same type: replaces the paths of driver 1
                                   {u"Driver_ModelPath_2", u"Models/"},
                                   {u"Driver_ModelFileName_2", u"KyvernDuvoXL"},
                                   {u"Driver_RibbonFileName_2", u"ribbons.xml"}});
    // Driver 3 has no keys: name "", type 0, paths from empty texts.
    EXPECT_EQ(param.NbDriver, 3);
    EXPECT_EQ(param.DriverTypes, (std::map<std::u16string, int32_t>{
                                     {u"", 0}, {u"Kyvern Duvo Card Printer", 1}, {u"Kyvern Duvo Card Printer XL", 1}}));
    // The program directory, "Models/", the model file name as a directory and the ribbon file
    // name are joined in that order, with a slash added where a part lacks one.
    EXPECT_EQ(param.RibbonFilePaths.at(1), u"/opt/kyvern/bin/Models/KyvernDuvoXL/ribbons.xml");
    EXPECT_EQ(param.ModelPaths.at(1), u"/opt/kyvern/bin/Models/");
    EXPECT_EQ(param.ModelFileNames.at(1), u"KyvernDuvoXL");
    // Empty parts add nothing, not even a second slash, so the path ends at the program directory.
    EXPECT_EQ(param.RibbonFilePaths.at(0), u"/opt/kyvern/bin/");
    EXPECT_EQ(param.ModelPaths.at(0), u"/opt/kyvern/bin/");
    EXPECT_EQ(param.ModelFileNames.at(0), u"");

    // The count alone decides how many numbered groups are read; a Driver_Name_1 beyond it is
    // ignored.
    EXPECT_EQ(Filled({{u"NbDriver", u"0"}, {u"Driver_Name_1", u"X"}}).DriverTypes.size(), 0u);
    EXPECT_EQ(Filled({{u"NbDriver", u"-2"}}).NbDriver, -2); // stored, but no pass of the driver loop
    EXPECT_TRUE(Filled({{u"NbDriver", u"-2"}}).DriverTypes.empty());
}

// A driver count the service cannot use is said in the log, with the value; a usable one says nothing.
TEST_F(QuillonSvcAppParam, RefusedDriverCountIsLogged) {
    struct Case {
        const char16_t* value;
        const char* line; // "" = no line
    };
    // Refused are texts that hold no number and numbers below 0. Zero is a usable count, and so is
    // " +2", whose leading blank and sign are accepted. The blank value made of a line feed and a
    // tab is quoted as "" in its log line.
    const Case cases[] = {
        {u"abc", "[WARNING] [AppParamManager] [Initializing] [NbDriver \"abc\" refused: not a number; no printer "
                 "driver is supervised] {quillon::AppParamManager::Initialize}"},
        {u"\n\t", "[WARNING] [AppParamManager] [Initializing] [NbDriver \"\" refused: not a number; no printer driver "
                  "is supervised] {quillon::AppParamManager::Initialize}"},
        {u"-1", "[WARNING] [AppParamManager] [Initializing] [NbDriver \"-1\" refused: below 0; no printer driver is "
                "supervised] {quillon::AppParamManager::Initialize}"},
        {u"0", ""},
        {u" +2", ""},
    };
    for (const Case& c : cases) {
        // A new logger for each case keeps the refusal of one value from being found while the
        // next is checked.
        quillontest::CapturingLogger logger;
        Filled({{u"NbDriver", c.value}}, &logger);
        const std::vector<std::string> messages = logger.Messages();
        // Looks for the start of the entry instead of a full line, so a usable count fails the
        // test whatever reason a refusal gives.
        const bool refused = std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
            return message.find("[NbDriver ") != std::string::npos;
        });
        if (*c.line == '\0') {
            EXPECT_FALSE(refused) << utility::ToNarrowString(c.value);
        } else {
            EXPECT_TRUE(logger.Contains(c.line)) << utility::ToNarrowString(c.value);
        }
    }
}

// The registry tuning values: default when the key or value is absent, the stored value otherwise, read from
// the key named by AppRegPath.
TEST_F(QuillonSvcAppParam, TuningValuesWithDefaultsAndRegistryOverrides) {
    // The member pointer lets one loop reach each tuning field of a record. The registry name and
    // the field in a row must belong together, because the loops write by name and compare by
    // field.
    struct Case {
        const char* name;
        int32_t AppParam::*field;
        int32_t defaultValue;
    };
    const Case cases[] = {
        {"SRMMTVFR1", &AppParam::SRMMTVFR1, 5},
        {"SRMMTVFR2", &AppParam::SRMMTVFR2, 1},
        {"SRMMTVFR1NS", &AppParam::SRMMTVFR1NS, 24},
        {"SRMMTVFR2NS", &AppParam::SRMMTVFR2NS, 32},
        {"SRMMTVP", &AppParam::SRMMTVP, 100},
        {"SMTVP", &AppParam::SMTVP, 500},
        {"SMCVSB", &AppParam::SMCVSB, 6},
        {"SMTVPCPSS", &AppParam::SMTVPCPSS, 100},
        {"SMTVPCPSE", &AppParam::SMTVPCPSE, 500},
        {"SMCVSPRL", &AppParam::SMCVSPRL, 20},
        {"SMCVSPFNE", &AppParam::SMCVSPFNE, 20},
        {"SMCVSPLL", &AppParam::SMCVSPLL, 20},
        {"SMCVSPPS", &AppParam::SMCVSPPS, 20},
    };
    // No key at all: every default.
    AppParam param = Filled({});
    for (const Case& c : cases) {
        EXPECT_EQ(param.*(c.field), c.defaultValue) << c.name;
    }
    // Every value overridden under the default key.
    int32_t value = 1000;
    // Each value gets a number of its own in table order, from 1000 for SRMMTVFR1 to 1012 for
    // SMCVSPPS, so a field filled from the wrong registry name is noticed.
    for (const Case& c : cases) {
        ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, kDefaultRegPath, c.name, static_cast<uint32_t>(value++)),
                  platform::kErrorSuccess);
    }
    param = Filled({});
    // Counting starts again at 1000 so that walking the table in the same order yields the numbers
    // just written.
    value = 1000;
    for (const Case& c : cases) {
        EXPECT_EQ(param.*(c.field), value++) << c.name;
    }
    // Another AppRegPath reads its own key: the values above are not seen there.
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, "Software\\Other", "SMTVP", 250), platform::kErrorSuccess);
    param = Filled({{u"AppRegPath", u"Software\\Other"}});
    EXPECT_EQ(param.SMTVP, 250);
    // SMCVSB holds 1006 under the default key. Getting 6 shows that a value absent from the chosen
    // key falls back to the built-in default and not to the default key.
    EXPECT_EQ(param.SMCVSB, 6);
    // The value's type is not looked at; more than four bytes is not read.
    ASSERT_EQ(reg::SetBinary(reg::Root::LocalMachine, "Software\\Other", "SMCVSB", {0x09, 0x00}),
              platform::kErrorSuccess);
    // The number 7 would fit in four bytes, but the value is stored in eight. The length decides,
    // so SRMMTVP keeps its default of 100.
    ASSERT_EQ(reg::SetQword(reg::Root::LocalMachine, "Software\\Other", "SRMMTVP", 7), platform::kErrorSuccess);
    param = Filled({{u"AppRegPath", u"Software\\Other"}});
    // The two bytes 09 00 are read low byte first and widened to 9.
    EXPECT_EQ(param.SMCVSB, 9);
    EXPECT_EQ(param.SRMMTVP, 100);
}

// The polling loops read their tuning without copying the record: the same values as the record's.
TEST_F(QuillonSvcAppParam, TuningIsTheRecordsOwn) {
    // 250 and 40 differ from the defaults 500 and 32, so a tuning record that merely held the
    // defaults would fail. The fields left alone are compared with the full record instead.
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, kDefaultRegPath, "SMTVP", 250), platform::kErrorSuccess);
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, kDefaultRegPath, "SRMMTVFR2NS", 40), platform::kErrorSuccess);
    AppParamManager manager(nullptr);
    ASSERT_TRUE(manager.Initialize({}));
    const quillon::AppTuning tuning = manager.GetTuning();
    const AppParam param = manager.GetAppParam();
    EXPECT_EQ(tuning.SMTVP, 250);
    EXPECT_EQ(tuning.SRMMTVFR2NS, 40);
    EXPECT_EQ(tuning.SRMMTVP, param.SRMMTVP);
    EXPECT_EQ(tuning.SRMMTVFR1, param.SRMMTVFR1);
    EXPECT_EQ(tuning.SMCVSB, param.SMCVSB);
}

// The first Initialize fixes the record. A later one still returns true, but its map is ignored,
// so SWTarget stays "first". A test that needs other settings must create a new manager, as Filled
// does on each call.
TEST_F(QuillonSvcAppParam, SecondInitializeChangesNothing) {
    AppParamManager manager(nullptr);
    EXPECT_TRUE(manager.Initialize({{u"SWTarget", u"first"}}));
    EXPECT_TRUE(manager.Initialize({{u"SWTarget", u"second"}}));
    EXPECT_EQ(manager.GetAppParam().SWTarget, "first");
}
