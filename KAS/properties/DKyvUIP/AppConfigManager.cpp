#include "AppConfigManager.h"

#include "ConfigFunctions.h"
#include "ILogger.h"
#include "LogLevel.h"
#include "platform/MachineRoot.h"

#include <QFileInfo>
#include <QSettings>

#include <new>
#include <unistd.h>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

namespace {
const QString kLanguageId = QStringLiteral("LanguageID");
const QString kAppRegPath = QStringLiteral("AppRegPath");
const QString kUserGroup = QStringLiteral("User");
const QString kLanguageFile = QStringLiteral("QluiLng.xml");
const QString kLanguageKey = QStringLiteral("Language");
const QString kApplication = QStringLiteral("KAS");
// Where the settings facility keeps the settings of a program that names no organization.
const QString kNoOrganization = QStringLiteral("Unknown Organization");
} // namespace

std::unique_ptr<IAppConfigManager> FactoryAppConfigManager::Build(quillonUI1::ILogger* logger,
                                                                  const QString& dataFileName,
                                                                  const QString& defaultLanguage) {
    return std::unique_ptr<IAppConfigManager>(new (std::nothrow)
                                                  AppConfigManager(logger, dataFileName, defaultLanguage));
}

AppConfigManager::AppConfigManager(quillonUI1::ILogger* logger, const QString& dataFileName,
                                   const QString& defaultLanguage)
    : logger_(logger), defaultLanguage_(defaultLanguage), dataFileName_(dataFileName) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppConfigManager] [Creating] {%s}", kLevelInfo, u"AppConfigManager::AppConfigManager");
    }
}

AppConfigManager::~AppConfigManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppConfigManager] [Destructing] {%s}", kLevelInfo, u"AppConfigManager::~AppConfigManager");
    }
}

bool AppConfigManager::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppConfigManager] [Initialize] {%s}", kLevelInfo, u"AppConfigManager::Initialize");
    }
    if (state_ == 1) {
        return true;
    }
    // The program folder keeps its full length here: the machine's paths have no 260-character limit.
    appDirPath_ = QString::fromStdString(platform::ProgramFolder());
    if (!appDirPath_.endsWith(QLatin1Char('/'))) {
        appDirPath_ += QLatin1Char('/');
    }
    if (ReadXmlDataFile(appDirPath_ + dataFileName_, configMap_)) {
        state_ = 1;
        ReadLanguage();
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [AppConfigManager] [Initialize] [pass] {%s}", kLevelInfo,
                         u"AppConfigManager::Initialize");
        }
        return true;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppConfigManager] [Initialize] [fail] {%s}", kLevelError, u"AppConfigManager::Initialize");
    }
    appDirPath_.clear();
    configMap_.clear();
    return false;
}

QString AppConfigManager::GetAppDirPath() {
    return state_ == 1 ? appDirPath_ : QString();
}

QString AppConfigManager::GetProcessId() {
    return QString::number(static_cast<qint64>(::getpid()));
}

QString AppConfigManager::GetConfigValue(const QString& key) {
    return state_ == 1 ? configMap_.value(key) : QString();
}

void AppConfigManager::SetConfigValue(const QString& key, const QString& value) {
    if (state_ == 1) {
        configMap_.insert(key, value);
    }
}

QString AppConfigManager::GetParamValue(const QString& key) {
    return state_ == 1 ? paramMap_.value(key) : QString();
}

void AppConfigManager::SetParamValue(const QString& key, const QString& value) {
    if (state_ == 1) {
        paramMap_.insert(key, value);
    }
}

QString AppConfigManager::UserSettingsPath(const QString& organization) {
    const QString folder = organization.isEmpty() ? kNoOrganization : organization;
    return QString::fromStdString(platform::UserHomeFolder()) + QLatin1Char('/') + folder + QLatin1Char('/') +
           kApplication + QStringLiteral(".conf");
}

void AppConfigManager::ReadLanguage() {
    if (state_ != 1) {
        return;
    }
    paramMap_.clear();
    QSettings settings(UserSettingsPath(configMap_.value(kAppRegPath)), QSettings::IniFormat);
    settings.beginGroup(kUserGroup);
    if (settings.contains(kLanguageId)) {
        paramMap_.insert(kLanguageId, settings.value(kLanguageId).toString());
    } else if (QFileInfo::exists(appDirPath_ + kLanguageFile)) {
        QMap<QString, QString> language;
        ReadXmlDataFile(appDirPath_ + kLanguageFile, language);
        paramMap_.insert(kLanguageId, language.value(kLanguageKey, defaultLanguage_));
    } else {
        paramMap_.insert(kLanguageId, defaultLanguage_);
    }
    settings.endGroup();
}

void AppConfigManager::SaveLanguage() {
    if (state_ != 1) {
        return;
    }
    QSettings settings(UserSettingsPath(configMap_.value(kAppRegPath)), QSettings::IniFormat);
    settings.beginGroup(kUserGroup);
    settings.setValue(kLanguageId, paramMap_.value(kLanguageId));
    settings.endGroup();
}
