#pragma once
// The host's configuration (IAppConfigManager): the program folder, the data file's keys, the process id and
// the user's language. The user's settings are a settings file per organization ("AppRegPath") under the
// user's folder of the machine root, application "KAS", group "User", key "LanguageID".
// Created, initialised and written on the GUI thread; no lock guards the maps.
#include "IAppConfigManager.h"
#include "qtkit/AppConfig.h"

#include <QString>
#include <memory>

namespace quillonUI1 {
class ILogger;
}

class AppConfigManager : public IAppConfigManager {
public:
    // Reads nothing; logger may be null.
    AppConfigManager(quillonUI1::ILogger* logger, const QString& dataFileName, const QString& defaultLanguage);

    // Reads the data file, then the user's language.
    bool Initialize() override {
        return config_.Initialize([this] { config_.ReadLanguage(); });
    }
    QString GetAppDirPath() override { return config_.AppDirPath(); }
    QString GetProcessId() override { return qtkit::AppConfig::ProcessId(); }
    QString GetConfigValue(const QString& key) override { return config_.ConfigValue(key); }
    void SetConfigValue(const QString& key, const QString& value) override { config_.SetConfigValue(key, value); }
    QString GetParamValue(const QString& key) override { return config_.ParamValue(key); }
    void SetParamValue(const QString& key, const QString& value) override { config_.SetParamValue(key, value); }
    void ReadLanguage() override { config_.ReadLanguage(); }
    void SaveLanguage() override { config_.SaveLanguage(); }

    // The settings file that holds the user's language for an organization name.
    static QString UserSettingsPath(const QString& organization);

private:
    qtkit::AppConfig config_;
};

class FactoryAppConfigManager {
public:
    // A new configuration owned by the caller, or null when it cannot be allocated.
    static std::unique_ptr<IAppConfigManager> Build(quillonUI1::ILogger* logger, const QString& dataFileName,
                                                    const QString& defaultLanguage);
};
