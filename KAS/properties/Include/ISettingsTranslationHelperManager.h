#pragma once
// The translation helper that the pages plug-in registers with the host under the name
// "SettingsTranslationHelper": the display texts of a setting's values, as text identifiers of the host's
// language files.
#include <QString>

class ISettingsTranslationHelperManager {
public:
    virtual ~ISettingsTranslationHelperManager() = default;

    virtual bool Initialize() = 0;
    // Field `field` (0 the first) of the translation that the mapping holds for the value; empty when the
    // mapping, the value or the field is missing.
    virtual QString GetTranslation(const QString& mapping, const QString& value, int field) = 0;
};
