/*
 * Runs AppConfigManager against real files in a program folder made for each case, and checks both
 * what the object answers and what it leaves in the user's settings. Files and stored values have
 * to be in place before Started is called, because Initialize does the reading. What was written
 * to disk is read back through a separate QSettings, so a value kept only in memory would be
 * noticed.
 */
#include "../AppConfigManager.h"

#include "HostTestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>

using quillonUI1::AppConfigManager;

namespace {

// The result of Initialize is not returned; tests ask IsInitialized, so the same helper serves the
// cases meant to fail. "en" and "1" are the defaults for "LanguageID" and "ShowFrame" that the
// later tests expect.
std::unique_ptr<AppConfigManager> Started(hosttest::RecordingLogger* logger = nullptr) {
    auto config = std::make_unique<AppConfigManager>(logger, QStringLiteral("QuillonUI.dat"), QStringLiteral("en"),
                                                     QStringLiteral("1"));
    config->Initialize();
    return config;
}

// A fresh QSettings goes to the file itself, independent of the object under test. The application
// name chooses the file: the language is kept under "KAS", "ShowFrame" under "QuillonUI".
QString StoredValue(const QString& application, const QString& key) {
    QSettings settings(AppConfigManager::UserSettingsPath(QStringLiteral("Kyvern"), application), QSettings::IniFormat);
    return settings.value(QStringLiteral("User/") + key).toString();
}

} // namespace

TEST(QluiAppConfigManagerTest, ReadsKeysExactlyWithLineBreaksAndLogs) {
    hosttest::ProgramFolder program;
    // The doubled backslash puts a backslash and the letter n into the file; the expectation below
    // is a real line break, so the conversion is part of the test.
    program.Write(
        "QuillonUI.dat",
        hosttest::DataFile({{"AppRegPath", "Kyvern"}, {"IDDefStaMes", "first\\nsecond"}, {"SvcName", "QuillonSvc"}}));
    hosttest::RecordingLogger logger;
    auto config = Started(&logger);
    ASSERT_TRUE(config->IsInitialized());
    EXPECT_EQ(config->GetAppDirPath(), QString::fromStdString(program.Path()) + "/");
    EXPECT_EQ(config->GetConfigValue("IDDefStaMes"), "first\nsecond");
    EXPECT_EQ(config->GetConfigValue("SvcName"), "QuillonSvc");
    // Keys are compared with their case, and an unknown key gives an empty string instead of an
    // error.
    EXPECT_EQ(config->GetConfigValue("svcname"), "");
    // A settings file without "AppUniqueID" starts all the same.
    EXPECT_EQ(config->GetConfigValue("AppUniqueID"), "");
    EXPECT_EQ(config->GetProcessId(), QString::number(QCoreApplication::applicationPid()));
    config->SetConfigValue("SvcName", "Other");
    EXPECT_EQ(config->GetConfigValue("SvcName"), "Other");
    EXPECT_TRUE(config->Initialize());
    EXPECT_TRUE(logger.Has("[INFO   ] [AppConfigManager] [Initialize] [pass] {AppConfigManager::Initialize}"));
    // The second call succeeds too and logs its entry again, which makes two. The pattern has "{"
    // right after "[Initialize]", so the "[pass]" lines are not counted.
    EXPECT_EQ(logger.Count("[AppConfigManager] [Initialize] {"), 2u);
}

TEST(QluiAppConfigManagerTest, MissingOrBrokenSettingsFileFailsAndKeepsNothing) {
    const struct {
        const char* name;
        const char* text; // null: no file
    } cases[] = {
        {"missing", nullptr},
        {"not well-formed", "<?xml version=\"1.0\"?><C><Data name=\"SvcName\"><Value>Q</Value></Data><Data"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        hosttest::ProgramFolder program;
        if (each.text != nullptr) {
            program.Write("QuillonUI.dat", each.text);
        }
        hosttest::RecordingLogger logger;
        auto config = Started(&logger);
        EXPECT_FALSE(config->IsInitialized());
        EXPECT_EQ(config->GetAppDirPath(), "");
        EXPECT_EQ(config->GetConfigValue("SvcName"), "");
        EXPECT_EQ(config->GetParamValue("LanguageID"), "");
        EXPECT_TRUE(logger.Has("[ERROR  ] [AppConfigManager] [Initialize] [fail] {AppConfigManager::Initialize}"));
    }
}

TEST(QluiAppConfigManagerTest, LanguageComesFromUserThenLanguageFileThenDefault) {
    const struct {
        const char* name;
        const char* languageFile; // "Language" of QluiLng.xml; null: no file
        const char* stored;       // the user's "LanguageID"; null: none
        const char* expected;
    } cases[] = {
        {"language file", "fr", nullptr, "fr"},
        {"user's value first", "fr", "ar", "ar"},
        {"neither", nullptr, nullptr, "en"},
        {"file without the key", "", nullptr, "en"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        hosttest::ProgramFolder program;
        program.Write("QuillonUI.dat", hosttest::DataFile({{"AppRegPath", "Kyvern"}}));
        // Null writes no language file, while an empty string writes one that lacks the "Language"
        // key; both must end in the default.
        if (each.languageFile != nullptr) {
            program.Write("QluiLng.xml", *each.languageFile != '\0'
                                             ? hosttest::DataFile({{"Language", each.languageFile}})
                                             : hosttest::DataFile({{"Other", "x"}}));
        }
        // Stored before the start, in the file that "AppRegPath" of the settings leads to, as if
        // an earlier run had left it.
        if (each.stored != nullptr) {
            QSettings settings(AppConfigManager::UserSettingsPath("Kyvern", "KAS"), QSettings::IniFormat);
            settings.setValue("User/LanguageID", each.stored);
        }
        auto config = Started();
        EXPECT_EQ(config->GetParamValue("LanguageID"), each.expected);
        // Written to the user's settings at once, so a later start finds it there.
        EXPECT_EQ(StoredValue("KAS", "LanguageID"), each.expected);
    }
}

TEST(QluiAppConfigManagerTest, StoredLanguageAndShowFrameOutliveTheLanguageFile) {
    hosttest::ProgramFolder program;
    program.Write("QuillonUI.dat", hosttest::DataFile({{"AppRegPath", "Kyvern"}}));
    // The first start copies "fr" into the user's settings. The file then changes to "ar", and the
    // second start must still answer "fr", since the user's value goes first.
    program.Write("QluiLng.xml", hosttest::DataFile({{"Language", "fr"}}));
    {
        // The inner scope destroys the first object before the second is made, so the values can
        // only come from disk.
        auto config = Started();
        EXPECT_EQ(config->GetParamValue("ShowFrame"), "1");
        EXPECT_EQ(StoredValue("QuillonUI", "ShowFrame"), "1");
        config->SetParamValue("ShowFrame", "0");
        config->SaveLanguage();
    }
    program.Write("QluiLng.xml", hosttest::DataFile({{"Language", "ar"}}));
    auto config = Started();
    EXPECT_EQ(config->GetParamValue("LanguageID"), "fr");
    EXPECT_EQ(config->GetParamValue("ShowFrame"), "0");
}

TEST(QluiAppConfigManagerTest, NothingBeforeInitialize) {
    hosttest::ProgramFolder program;
    AppConfigManager config(nullptr, "QuillonUI.dat", "en", "1");
    // These calls must be ignored without a crash, and the last check shows that they did not
    // create a settings file either.
    config.SetConfigValue("SvcName", "x");
    config.SetParamValue("LanguageID", "fr");
    config.ReadLanguage();
    config.SaveLanguage();
    EXPECT_EQ(config.GetConfigValue("SvcName"), "");
    EXPECT_EQ(config.GetParamValue("LanguageID"), "");
    EXPECT_EQ(config.GetAppDirPath(), "");
    EXPECT_FALSE(QFileInfo::exists(AppConfigManager::UserSettingsPath("", "KAS")));
}
