#pragma once
// The properties host's configuration, shared with the plug-ins through the host context: the program folder,
// the keys of the data file "DKyvUIP.dat" (with the command line's file names laid over them), the process
// id and the user's interface language ("LanguageID" of the user-settings map). Used on the GUI thread; the
// operations keep this order, since the plug-ins call them on the host's object.
#include <QString>

class IAppConfigManager {
public:
    virtual ~IAppConfigManager() = default;

    // Reads the data file and the user's language; true at once when done already.
    virtual bool Initialize() = 0;
    // The program folder, ending with a separator; empty before a successful Initialize.
    virtual QString GetAppDirPath() = 0;
    // The process id in decimal (works before Initialize too).
    virtual QString GetProcessId() = 0;
    // A data-file value; empty when absent or before Initialize.
    virtual QString GetConfigValue(const QString& key) = 0;
    // Inserts or replaces a value (start-up only); nothing before Initialize.
    virtual void SetConfigValue(const QString& key, const QString& value) = 0;
    // A user-settings value ("LanguageID"); empty when absent or before Initialize.
    virtual QString GetParamValue(const QString& key) = 0;
    virtual void SetParamValue(const QString& key, const QString& value) = 0;
    // Reads "LanguageID" from the user's settings, else the language file, else the default language.
    virtual void ReadLanguage() = 0;
    // Stores "LanguageID" in the user's settings.
    virtual void SaveLanguage() = 0;
};
