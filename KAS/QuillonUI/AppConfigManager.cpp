#include "AppConfigManager.h"

#include "ConfigFunctions.h"
#include "ILogger.h"
#include "LogLevel.h"
#include "platform/MachineRoot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <new>

namespace quillonUI1 {

namespace {
const QString kLanguageId = QStringLiteral("LanguageID");
const QString kShowFrame = QStringLiteral("ShowFrame");
const QString kAppRegPath = QStringLiteral("AppRegPath");
const QString kUserGroup = QStringLiteral("User");
const QString kLanguageFile = QStringLiteral("QluiLng.xml");
const QString kLanguageKey = QStringLiteral("Language");
const QString kLanguageApplication = QStringLiteral("KAS");
const QString kShowFrameApplication = QStringLiteral("QuillonUI");
// Where the settings of a program that names no organization are kept.
const QString kNoOrganization = QStringLiteral("Unknown Organization");
} // namespace

std::unique_ptr<::IAppConfigManager> FactoryAppConfigManager::Build(ILogger* logger, const QString& fileName,
                                                                    const QString& defaultLanguage,
                                                                    const QString& defaultShowFrame) {
    return std::unique_ptr<::IAppConfigManager>(
        new (std::nothrow) AppConfigManager(logger, fileName, defaultLanguage, defaultShowFrame));
}

AppConfigManager::AppConfigManager(ILogger* logger, const QString& fileName, const QString& defaultLanguage,
                                   const QString& defaultShowFrame)
    : logger_(logger), defaultLanguage_(defaultLanguage), defaultShowFrame_(defaultShowFrame), fileName_(fileName) {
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
    if (IsInitialized()) {
        return true;
    }
    appDirPath_ = QString::fromStdString(platform::ProgramFolder());
    if (!appDirPath_.endsWith(QLatin1Char('/'))) {
        appDirPath_ += QLatin1Char('/');
    }
    if (ReadXmlDataFile(appDirPath_ + fileName_, configValues_)) {
        initialized_ = 1;
        ReadLanguage();
        SaveLanguage();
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
    configValues_.clear();
    return false;
}

QString AppConfigManager::GetAppDirPath() {
    return IsInitialized() ? appDirPath_ : QString();
}

QString AppConfigManager::GetProcessId() {
    return QString::number(QCoreApplication::applicationPid());
}

QString AppConfigManager::GetConfigValue(const QString& key) {
    return IsInitialized() ? configValues_.value(key) : QString();
}

void AppConfigManager::SetConfigValue(const QString& key, const QString& value) {
    if (IsInitialized()) {
        configValues_.insert(key, value);
    }
}

QString AppConfigManager::GetParamValue(const QString& key) {
    return IsInitialized() ? paramValues_.value(key) : QString();
}

void AppConfigManager::SetParamValue(const QString& key, const QString& value) {
    if (IsInitialized()) {
        paramValues_.insert(key, value);
    }
}

QString AppConfigManager::UserSettingsPath(const QString& organization, const QString& application) {
    const QString folder = organization.isEmpty() ? kNoOrganization : organization;
    return QString::fromStdString(platform::UserHomeFolder()) + QLatin1Char('/') + folder + QLatin1Char('/') +
           application + QStringLiteral(".conf");
}

void AppConfigManager::ReadLanguage() {
    if (!IsInitialized()) {
        return;
    }
    paramValues_.clear();
    const QString organization = configValues_.value(kAppRegPath);
    QSettings language(UserSettingsPath(organization, kLanguageApplication), QSettings::IniFormat);
    language.beginGroup(kUserGroup);
    if (language.contains(kLanguageId)) {
        paramValues_.insert(kLanguageId, language.value(kLanguageId).toString());
    } else if (QFileInfo::exists(appDirPath_ + kLanguageFile)) {
        QMap<QString, QString> file;
        ReadXmlDataFile(appDirPath_ + kLanguageFile, file);
        paramValues_.insert(kLanguageId, file.value(kLanguageKey, defaultLanguage_));
    } else {
        paramValues_.insert(kLanguageId, defaultLanguage_);
    }
    QSettings frame(UserSettingsPath(organization, kShowFrameApplication), QSettings::IniFormat);
    frame.beginGroup(kUserGroup);
    paramValues_.insert(kShowFrame, frame.value(kShowFrame, defaultShowFrame_).toString());
}

void AppConfigManager::SaveLanguage() {
    if (!IsInitialized()) {
        return;
    }
    const QString organization = configValues_.value(kAppRegPath);
    QSettings language(UserSettingsPath(organization, kLanguageApplication), QSettings::IniFormat);
    language.beginGroup(kUserGroup);
    language.setValue(kLanguageId, paramValues_.value(kLanguageId));
    language.endGroup();
    language.sync();
    QSettings frame(UserSettingsPath(organization, kShowFrameApplication), QSettings::IniFormat);
    frame.beginGroup(kUserGroup);
    frame.setValue(kShowFrame, paramValues_.value(kShowFrame));
    frame.endGroup();
    frame.sync();
}

} // namespace quillonUI1
