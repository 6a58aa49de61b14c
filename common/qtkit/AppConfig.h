#pragma once
// What the window programs' configurations share: the program folder, the keys of the program's data file
// beside it, read once, the run-time parameters kept in the user's settings, the process id, and the lines
// "[%s] [AppConfigManager] [...] {%s}". Each program's AppConfigManager implements its interface over one of
// these and says which parameters it keeps. Used on the GUI thread; nothing is locked.
//
// User settings: <home>/<organization>/<application>.conf, the organization being the data-file value
// "AppRegPath"; the user's language is "LanguageID" in group "User" of application "KAS", shared with every
// program of the organization.
#include "DataFile.h"
#include "LogTarget.h"

#include <QString>

#include <functional>

namespace qtkit {

class AppConfig {
public:
    // Reads nothing; logs "[Creating]".
    AppConfig(LogTarget log, DataFileReader reader, const QString& dataFileName, const QString& defaultLanguage);
    // Logs "[Destructing]".
    ~AppConfig();
    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

    // Reads the data file beside the program; on success runs loaded (the program reads its parameters) before
    // the "[pass]" line. False when the file is missing or not well-formed (nothing is kept then). True at
    // once when done already.
    bool Initialize(const std::function<void()>& loaded);
    bool IsInitialized() const { return initialized_; }

    // The program folder, ending with a separator; empty before Initialize.
    QString AppDirPath() const;
    // The process id in decimal (also before Initialize).
    static QString ProcessId();
    // Keys compare exactly; empty when absent or before Initialize. Set changes memory only, after Initialize.
    QString ConfigValue(const QString& key) const;
    void SetConfigValue(const QString& key, const QString& value);
    QString ParamValue(const QString& key) const;
    void SetParamValue(const QString& key, const QString& value);

    // Empties the parameters, then "LanguageID": the user's value, else "Language" of "QluiLng.xml" beside the
    // program, else the default language. Nothing before Initialize.
    void ReadLanguage();
    // Writes "LanguageID" to the user's settings (an absent one as an empty text). Nothing before Initialize.
    void SaveLanguage();
    // A parameter of group "User" of the application's user settings: read (the default when absent), written.
    void ReadUserParam(const QString& application, const QString& key, const QString& defaultValue);
    void SaveUserParam(const QString& application, const QString& key);

    // The user-settings file of an application under the organization.
    static QString UserSettingsPath(const QString& organization, const QString& application);

private:
    void ReadUserValue(const QString& application, const QString& key, const std::function<QString()>& fallback);

    bool initialized_ = false;
    LogTarget log_;
    DataFileReader reader_;
    QString appDirPath_;
    QString defaultLanguage_;
    QString dataFileName_;
    TextMap configValues_;
    TextMap paramValues_;
};

} // namespace qtkit
