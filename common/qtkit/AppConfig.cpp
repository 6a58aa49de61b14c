/*
 * Holds a program's configuration values, read from a data file in the program folder, and its
 * parameter values, which are kept per user in an ini file. Initialize must succeed first: until
 * then the value getters return empty strings, and the setters, reads and saves do nothing. A read
 * brings a user setting, or its fallback, into paramValues_, and a save writes the value from
 * there to the file. Both find the file through UserSettingsPath.
 */
#include "AppConfig.h"

#include "platform/MachineRoot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace qtkit {

namespace {
const QString kLanguageId = QStringLiteral("LanguageID");
const QString kAppRegPath = QStringLiteral("AppRegPath");
const QString kUserGroup = QStringLiteral("User");
const QString kLanguageFile = QStringLiteral("QluiLng.xml");
const QString kLanguageKey = QStringLiteral("Language");
const QString kLanguageApplication = QStringLiteral("KAS");
// Where the settings facility keeps the settings of a program that names no organization.
const QString kNoOrganization = QStringLiteral("Unknown Organization");
} // namespace

AppConfig::AppConfig(LogTarget log, DataFileReader reader, const QString& dataFileName, const QString& defaultLanguage)
    : log_(log), reader_(reader), defaultLanguage_(defaultLanguage), dataFileName_(dataFileName) {
    log_.Log(u"[%s] [AppConfigManager] [Creating] {%s}", kLevelInfo, u"AppConfigManager::AppConfigManager");
}

AppConfig::~AppConfig() {
    log_.Log(u"[%s] [AppConfigManager] [Destructing] {%s}", kLevelInfo, u"AppConfigManager::~AppConfigManager");
}

bool AppConfig::Initialize(const std::function<void()>& loaded) {
    const char16_t* method = u"AppConfigManager::Initialize";
    log_.Log(u"[%s] [AppConfigManager] [Initialize] {%s}", kLevelInfo, method);
    // After a success, further calls end here without reading the file or calling loaded again.
    if (initialized_) {
        return true;
    }
    // The program folder keeps its full length here: the machine's paths have no 260-character limit.
    appDirPath_ = QString::fromStdString(platform::ProgramFolder());
    // The closing slash lets file names be appended directly, here and in ReadLanguage.
    if (!appDirPath_.endsWith(QLatin1Char('/'))) {
        appDirPath_ += QLatin1Char('/');
    }
    if (reader_(appDirPath_ + dataFileName_, configValues_)) {
        // Set before the callback runs, because the value getters and setters work only once it is
        // true; loaded can already use them.
        initialized_ = true;
        if (loaded) {
            loaded();
        }
        log_.Log(u"[%s] [AppConfigManager] [Initialize] [pass] {%s}", kLevelInfo, method);
        return true;
    }
    log_.Log(u"[%s] [AppConfigManager] [Initialize] [fail] {%s}", kLevelError, method);
    // Drops the path and whatever the reader may have filled in, so that a later call starts
    // afresh.
    appDirPath_.clear();
    configValues_.clear();
    return false;
}

QString AppConfig::AppDirPath() const {
    return initialized_ ? appDirPath_ : QString();
}

QString AppConfig::ProcessId() {
    return QString::number(QCoreApplication::applicationPid());
}

QString AppConfig::ConfigValue(const QString& key) const {
    return initialized_ ? configValues_.value(key) : QString();
}

void AppConfig::SetConfigValue(const QString& key, const QString& value) {
    if (initialized_) {
        configValues_.insert(key, value);
    }
}

QString AppConfig::ParamValue(const QString& key) const {
    return initialized_ ? paramValues_.value(key) : QString();
}

void AppConfig::SetParamValue(const QString& key, const QString& value) {
    if (initialized_) {
        paramValues_.insert(key, value);
    }
}

QString AppConfig::UserSettingsPath(const QString& organization, const QString& application) {
    // Without an organization, the application KAS gets a path ending in "/Unknown
    // Organization/KAS.conf".
    const QString folder = organization.isEmpty() ? kNoOrganization : organization;
    return QString::fromStdString(platform::UserHomeFolder()) + QLatin1Char('/') + folder + QLatin1Char('/') +
           application + QStringLiteral(".conf");
}

void AppConfig::ReadLanguage() {
    if (!initialized_) {
        return;
    }
    // This empties every parameter, not just the language, so values that have not been saved are
    // lost.
    paramValues_.clear();
    // The language file is consulted only when the user's settings hold no language. If the file
    // is missing or has no Language entry, the default applies.
    ReadUserValue(kLanguageApplication, kLanguageId, [this] {
        if (!QFileInfo::exists(appDirPath_ + kLanguageFile)) {
            return defaultLanguage_;
        }
        TextMap file;
        reader_(appDirPath_ + kLanguageFile, file);
        return file.value(kLanguageKey, defaultLanguage_);
    });
}

void AppConfig::SaveLanguage() {
    SaveUserParam(kLanguageApplication, kLanguageId);
}

void AppConfig::ReadUserParam(const QString& application, const QString& key, const QString& defaultValue) {
    if (initialized_) {
        // The lambda may hold defaultValue by reference because ReadUserValue calls it, if at all,
        // before returning.
        ReadUserValue(application, key, [&defaultValue] { return defaultValue; });
    }
}

// Does not test initialized_ itself; ReadLanguage and ReadUserParam do that before they call it.
void AppConfig::ReadUserValue(const QString& application, const QString& key,
                              const std::function<QString()>& fallback) {
    QSettings settings(UserSettingsPath(configValues_.value(kAppRegPath), application), QSettings::IniFormat);
    settings.beginGroup(kUserGroup);
    // The fallback runs only when the key is absent, so a stored empty value still counts as set.
    // Its result goes into paramValues_ and reaches the file only through a save.
    paramValues_.insert(key, settings.contains(key) ? settings.value(key).toString() : fallback());
    settings.endGroup();
}

void AppConfig::SaveUserParam(const QString& application, const QString& key) {
    if (!initialized_) {
        return;
    }
    QSettings settings(UserSettingsPath(configValues_.value(kAppRegPath), application), QSettings::IniFormat);
    settings.beginGroup(kUserGroup);
    settings.setValue(key, paramValues_.value(key));
    settings.endGroup();
    // Writes the change out before the method returns.
    settings.sync();
}

} // namespace qtkit
