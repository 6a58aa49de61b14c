#pragma once
// The host's configuration (IAppConfigManager): the program folder, the data file's keys, the process id and
// the user's language. The user's settings are a settings file per organization ("AppRegPath") under the
// user's folder of the machine root, application "KAS", group "User", key "LanguageID".
// Created, initialised and written on the GUI thread; no lock guards the maps.
#include "IAppConfigManager.h"

#include <QMap>
#include <QString>
#include <memory>

namespace quillonUI1 {
class ILogger;
}

class AppConfigManager : public IAppConfigManager {
public:
    // Reads nothing; logger may be null.
    AppConfigManager(quillonUI1::ILogger* logger, const QString& dataFileName, const QString& defaultLanguage);
    ~AppConfigManager() override;

    bool Initialize() override;
    QString GetAppDirPath() override;
    QString GetProcessId() override;
    QString GetConfigValue(const QString& key) override;
    void SetConfigValue(const QString& key, const QString& value) override;
    QString GetParamValue(const QString& key) override;
    void SetParamValue(const QString& key, const QString& value) override;
    void ReadLanguage() override;
    void SaveLanguage() override;

    // The settings file that holds the user's language for an organization name.
    static QString UserSettingsPath(const QString& organization);

private:
    int state_ = 0;
    quillonUI1::ILogger* logger_;
    QString appDirPath_;
    QString defaultLanguage_;
    QString dataFileName_;
    QMap<QString, QString> configMap_;
    QMap<QString, QString> paramMap_;
};

class FactoryAppConfigManager {
public:
    // A new configuration owned by the caller, or null when it cannot be allocated.
    static std::unique_ptr<IAppConfigManager> Build(quillonUI1::ILogger* logger, const QString& dataFileName,
                                                    const QString& defaultLanguage);
};
