// The host's configuration: the data file's format, the user's language and the free functions.
#include "../AppConfigManager.h"
#include "../../Host/ConfigFunctions.h"
#include "HostTestSupport.h"

#include "platform/Registry.h"

#include "ChildProcess.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>

namespace {

const char kDataFileName[] = "DKyvUIP.dat";

std::unique_ptr<AppConfigManager> MakeConfig(hosttest::RecordingLogger* logger = nullptr) {
    // The last argument is the language the tests expect when neither the user settings nor the
    // language file supplies one.
    return std::make_unique<AppConfigManager>(logger, QString::fromLatin1(kDataFileName), QStringLiteral("en"));
}

} // namespace

// Writes each body to a data file of its own and checks whether Initialize accepts it and which
// values it then returns. Rejected files also show that a failed object stays unusable.
TEST(AppConfigManagerTest, DataFileEntries) {
    struct Case {
        const char* what;
        std::string body;
        bool initialized;
        std::vector<std::pair<QString, QString>> expected; // key, value ("<none>": absent)
    };
    // Marks an entry that must not exist; the loop turns it into the empty QString that
    // GetConfigValue returns for an unknown key.
    const QString none = QStringLiteral("<none>");
    // In the line break case the file holds a backslash followed by the letter n, and the value
    // read back has a real newline. The last two bodies fail for different reasons: one is
    // well-formed but has an element inside a value, the other never closes its Data element.
    const std::vector<Case> cases = {
        {"later name wins",
         "<Data name=\"SPType\"><Value>Remote</Value></Data><Data name=\"SPType\"><Value>Local</Value></Data>",
         true,
         {{"SPType", "Local"}}},
        {"escaped line break", "<Data name=\"T\"><Value>one\\ntwo</Value></Data>", true, {{"T", "one\ntwo"}}},
        {"value not the first child", "<Data name=\"A\"><Other/><Value>x</Value></Data>", true, {{"A", none}}},
        {"no name gives the empty key", "<Data><Value>anon</Value></Data>", true, {{"", "anon"}}},
        {"nested anywhere, empty value", "<Group><Data name=\"E\"><Value/></Data></Group>", true, {{"E", ""}}},
        {"element inside a value", "<Data name=\"B\"><Value>a<i>b</i></Value></Data>", false, {}},
        {"not well-formed", "<Data name=\"C\"><Value>c</Value>", false, {}},
    };
    for (const Case& c : cases) {
        hosttest::ProgramFolder program;
        // The Config element gives the document the single root XML requires, even for the body
        // with two Data elements.
        program.Write(kDataFileName, "<Config>" + c.body + "</Config>");
        auto config = MakeConfig();
        ASSERT_EQ(config->Initialize(), c.initialized) << c.what;
        if (!c.initialized) {
            EXPECT_EQ(config->GetAppDirPath(), QString()) << c.what;
            // After a failed Initialize the setter must have no effect, so the read that follows
            // still gives an empty string.
            config->SetConfigValue("K", "V");
            EXPECT_EQ(config->GetConfigValue("K"), QString()) << c.what;
            continue;
        }
        EXPECT_EQ(config->GetAppDirPath(), QString::fromStdString(program.Path() + "/"));
        for (const auto& entry : c.expected) {
            EXPECT_EQ(config->GetConfigValue(entry.first), entry.second == none ? QString() : entry.second) << c.what;
        }
        EXPECT_EQ(config->GetConfigValue("Absent"), QString());
    }
}

// Uses one object throughout: setters before Initialize are ignored, Initialize fails without the
// data file, and the same object succeeds once the file exists.
TEST(AppConfigManagerTest, MissingDataFileFailsAndSettersWaitForInitialize) {
    hosttest::ProgramFolder program;
    hosttest::RecordingLogger logger;
    auto config = MakeConfig(&logger);
    config->SetConfigValue("K", "V");
    config->SetParamValue("LanguageID", "fr");
    EXPECT_EQ(config->GetParamValue("LanguageID"), QString());
    // The process id is available before Initialize, unlike the parameters.
    EXPECT_EQ(config->GetProcessId(), QString::number(::getpid()));
    EXPECT_FALSE(config->Initialize());
    EXPECT_TRUE(logger.Has("[ERROR  ] [AppConfigManager] [Initialize] [fail] {AppConfigManager::Initialize}"));
    program.Write(kDataFileName, hosttest::DataFile({{"SPType", "Local"}}));
    ASSERT_TRUE(config->Initialize());
    // The value set before Initialize was dropped, not queued; the same call made afterwards takes
    // effect.
    EXPECT_EQ(config->GetConfigValue("K"), QString());
    config->SetConfigValue("K", "V");
    EXPECT_EQ(config->GetConfigValue("K"), "V");
    EXPECT_TRUE(logger.Has("[INFO   ] [AppConfigManager] [Initialize] [pass] {AppConfigManager::Initialize}"));
}

TEST(AppConfigManagerTest, LanguageFromUserSettingsThenLanguageFileThenDefault) {
    struct Case {
        const char* what;
        bool stored;
        QString storedValue;
        std::string languageFile; // empty: none
        QString expected;
    };
    // What decides is whether a setting is stored, not whether it has text: the first case stores
    // an empty language and gets it back although the file says "fr". The fourth has a language
    // file without the Language key and falls through to "en".
    const Case cases[] = {
        {"stored empty language is kept", true, "", hosttest::DataFile({{"Language", "fr"}}), ""},
        {"stored language", true, "de", "", "de"},
        {"language file", false, "", hosttest::DataFile({{"Language", "fr"}}), "fr"},
        {"language file without the key", false, "", hosttest::DataFile({{"Other", "x"}}), "en"},
        {"nothing", false, "", "", "en"},
    };
    for (const Case& c : cases) {
        hosttest::ProgramFolder program;
        program.Write(kDataFileName, hosttest::DataFile({{"AppRegPath", "Kyvern Duvo"}}));
        if (!c.languageFile.empty()) {
            program.Write("QluiLng.xml", c.languageFile);
        }
        const QString settingsPath = AppConfigManager::UserSettingsPath("Kyvern Duvo");
        if (c.stored) {
            // The temporary QSettings writes its file when it is destroyed at the end of the
            // statement, so the value is on disk before the configuration reads it.
            QSettings(settingsPath, QSettings::IniFormat).setValue("User/LanguageID", c.storedValue);
        }
        auto config = MakeConfig();
        ASSERT_TRUE(config->Initialize());
        EXPECT_EQ(config->GetParamValue("LanguageID"), c.expected) << c.what;
        // Initialize must not store the language it found: the key exists afterwards only if the
        // test put it there.
        EXPECT_EQ(QSettings(settingsPath, QSettings::IniFormat).contains("User/LanguageID"), c.stored) << c.what;
    }
}

// A second object reads the language back, which shows that it went through the file and not
// through memory.
TEST(AppConfigManagerTest, SavedLanguageIsReadBack) {
    hosttest::ProgramFolder program;
    program.Write(kDataFileName, hosttest::DataFile({{"AppRegPath", "Org"}}));
    auto config = MakeConfig();
    ASSERT_TRUE(config->Initialize());
    config->SetParamValue("LanguageID", "ar");
    config->SaveLanguage();
    auto again = MakeConfig();
    ASSERT_TRUE(again->Initialize());
    EXPECT_EQ(again->GetParamValue("LanguageID"), "ar");
    // The path joins the test's root, the user id and the AppRegPath value, here "Org".
    EXPECT_TRUE(QFile::exists(QString::fromStdString(program.Root().Path()) + "/home/" + QString::number(::getuid()) +
                              "/Org/KAS.conf"));
}

// The bytes are read as a little-endian number whatever the value's type: {5, 1} gives 5 + 1 * 256
// = 261, or 0x105. A value longer than four bytes gives 0 and is not cut down to its first four.
TEST(ConfigFunctionsTest, RegistrySwitchReadsAsADwordOrZero) {
    using namespace platform::registry;
    const std::string key = "Software\\Kyvern Duvo Printer";
    struct Case {
        const char* what;
        ValueType type;
        std::vector<uint8_t> data; // empty with None: no value
        uint32_t expected;
    };
    const Case cases[] = {{"absent", ValueType::None, {}, 0},
                          {"zero", ValueType::Dword, {0, 0, 0, 0}, 0},
                          {"one", ValueType::Dword, {1, 0, 0, 0}, 1},
                          {"two bytes of another type", ValueType::Binary, {5, 1}, 0x105},
                          {"five bytes", ValueType::Binary, {1, 0, 0, 0, 0}, 0}};
    for (const Case& c : cases) {
        // Each case gets a fresh root, so a value written by one cannot answer for the next.
        kyvtest::TempMachineRoot root;
        if (c.type != ValueType::None) {
            ASSERT_EQ(SetValue(Root::LocalMachine, key, "KASPGUI", c.type, c.data), 0u);
        }
        EXPECT_EQ(ReadRegistryDword(u"Software\\Kyvern Duvo Printer", u"KASPGUI"), c.expected) << c.what;
    }
}

// Four ports are added and two are expected: "tcpmon.dll" differs from "TCPMON.DLL" in case and
// "USB" is another monitor. A port number in the address does not keep a port off the list.
TEST(ConfigFunctionsTest, TcpMonitorPortsAreListedByTheExactMonitorName) {
    kyvtest::TempMachineRoot root;
    const std::string spool = kyvtest::BinDir() + "/kyvspool";
    const std::vector<std::vector<std::string>> ports = {
        {"port", "add", "IP_10.0.0.5", "--monitor", "TCPMON.DLL", "--address", "10.0.0.5"},
        {"port", "add", "IP_lower", "--monitor", "tcpmon.dll", "--address", "10.0.0.6"},
        {"port", "add", "USB001", "--monitor", "USB", "--address", "usb"},
        {"port", "add", "IP_10.0.0.7", "--monitor", "TCPMON.DLL", "--address", "10.0.0.7:9100"}};
    for (const auto& args : ports) {
        std::string out;
        ASSERT_EQ(kyvtest::RunProgram(spool, args, 20000, &out), 0) << out;
    }
    // The entry present beforehand shows that the function appends to the list and does not clear
    // it.
    QStringList listed{"kept"};
    ASSERT_TRUE(ListTcpMonitorPorts(listed));
    EXPECT_EQ(listed, (QStringList{"kept", "IP_10.0.0.5", "IP_10.0.0.7"}));
    EXPECT_EQ(ToForwardSlashes("a\\b\\c.png"), "a/b/c.png");
}
