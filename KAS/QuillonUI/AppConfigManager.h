#pragma once
// The centre window's configuration: the keys of the settings file "QuillonUI.dat" beside the program, read
// once, and the run-time parameters "LanguageID" and "ShowFrame" kept in the user's settings. Used on the GUI
// thread and read by the window's tasks; nothing is locked.
//
// User settings: <home>/<organization>/<application>.conf, the organization being the value of "AppRegPath";
// "LanguageID" in group "User" of application "KAS" (shared with every program of the organization),
// "ShowFrame" in group "User" of application "QuillonUI".
#include "IAppConfigManager.h"
#include "qtkit/AppConfig.h"

#include <QString>

#include <memory>

namespace quillonUI1 {

class ILogger;

class AppConfigManager : public ::IAppConfigManager {
public:
    // logger may be null (then nothing is logged).
    AppConfigManager(ILogger* logger, const QString& fileName, const QString& defaultLanguage,
                     const QString& defaultShowFrame);

    // Reads the settings file and the user's parameters, then writes both parameters back so that they exist
    // after every start. False when the file is missing or not well-formed (nothing is kept then).
    bool Initialize() override;
    QString GetAppDirPath() override { return config_.AppDirPath(); }
    QString GetProcessId() override { return qtkit::AppConfig::ProcessId(); }
    // Keys compare exactly; empty when absent or before Initialize.
    QString GetConfigValue(const QString& key) override { return config_.ConfigValue(key); }
    // In memory only; the settings file is never written.
    void SetConfigValue(const QString& key, const QString& value) override { config_.SetConfigValue(key, value); }
    QString GetParamValue(const QString& key) override { return config_.ParamValue(key); }
    void SetParamValue(const QString& key, const QString& value) override { config_.SetParamValue(key, value); }
    // "LanguageID": the user's value, else "Language" of "QluiLng.xml", else the default language;
    // "ShowFrame": the user's value, else the default. Nothing before Initialize.
    void ReadLanguage() override;
    // Writes both parameters to the user's settings (an absent one as an empty text).
    void SaveLanguage() override;

    bool IsInitialized() const { return config_.IsInitialized(); }

    // The user-settings file of an application under the organization.
    static QString UserSettingsPath(const QString& organization, const QString& application) {
        return qtkit::AppConfig::UserSettingsPath(organization, application);
    }

private:
    QString defaultShowFrame_;
    qtkit::AppConfig config_;
};

class FactoryAppConfigManager {
public:
    // A new, uninitialised manager; null when it cannot be allocated.
    static std::unique_ptr<::IAppConfigManager> Build(ILogger* logger, const QString& fileName,
                                                      const QString& defaultLanguage, const QString& defaultShowFrame);
};

} // namespace quillonUI1
