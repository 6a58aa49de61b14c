#pragma once
// The user's own card-type profiles of the laminator profile editor and their file. The file is text, one
// profile a line: the key ("> " and the name the user gave) and the eight fields of CustomDuvoType, joined by
// ","; lines are separated by CR LF and the last one has no line end. A line of eight fields is a profile of
// an older file without the alternate field, which then is "D"; a line of any other length is skipped.
// The file lives in the folder "Lamination" below the common data folder and the configured "AppDataPath";
// until it is first saved there, one below "AppRegPath" is read instead. File failures are silent: a failed
// load gives no profiles, a failed save leaves the file as it was. No widget; GUI thread.
#include <QMap>
#include <QString>

class IAppConfigManager;

// A custom card-type profile: the eight values it gives the editor's controls.
struct CustomDuvoType {
    QString mode;
    QString notification;
    QString firstSideSpeed;
    QString firstSideTemperature;
    QString secondSideSpeed;
    QString secondSideTemperature;
    QString position;
    QString alternate;
};

class LaminationProfileStore {
public:
    // By key, in plain case-sensitive order of the keys (the order of the file and of the editor's list).
    using Profiles = QMap<QString, CustomDuvoType>;

    // The profile folder for the configuration key ("AppDataPath" or "AppRegPath"): "Lamination" below the
    // common data folder and the configured sub-folder; empty without a data folder or a configuration.
    static QString Folder(IAppConfigManager* config, const QString& configKey);
    // The key of the profile the user names name.
    static QString KeyOf(const QString& name);
    // False for a name that would break its line of the file (a separator or a line break in it).
    static bool IsStorableName(const QString& name);
    // True with the key and the profile when line is a profile line.
    static bool ParseLine(const QString& line, QString* key, CustomDuvoType* profile);
    static QString LineOf(const QString& key, const CustomDuvoType& profile);

    // fileName: the name of the file in either folder, as the page gives it (no extension added).
    explicit LaminationProfileStore(QString fileName = QString());

    // Replaces the profiles by those of the file: the one in mainFolder when it exists or when the one in
    // fallbackFolder does not, else that one. mainFolder is created first; nothing is read when that fails.
    void Load(const QString& mainFolder, const QString& fallbackFolder);
    // Writes every profile to the file in mainFolder (created when missing), through a temporary file renamed
    // over the old one; false when the file stayed as it was.
    bool Save(const QString& mainFolder) const;

    const Profiles& All() const { return profiles_; }
    bool Contains(const QString& key) const { return profiles_.contains(key); }
    // The profile of key; an empty one when there is none.
    CustomDuvoType Value(const QString& key) const { return profiles_.value(key); }
    void Put(const QString& key, const CustomDuvoType& profile) { profiles_.insert(key, profile); }
    void Remove(const QString& key) { profiles_.remove(key); }

private:
    QString fileName_;
    Profiles profiles_;
};
