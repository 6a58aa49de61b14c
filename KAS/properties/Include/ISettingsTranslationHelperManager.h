#pragma once
// The helper that the pages plug-in registers in the host context as "SettingsTranslationHelper" while a
// printer model is loaded: it turns a setting's value into the text identifier of its display text. The
// pages plug-in owns it; users keep a non-owning pointer, valid while the model's pages live. GUI thread.
#include <QString>

class ISettingsTranslationHelperManager {
public:
    virtual ~ISettingsTranslationHelperManager() = default;
    // Loads the translation file once; true at once when loaded already.
    virtual bool Initialize() = 0;
    // Field index (0 the display text, 1 the description) of the translation of value in the mapping named
    // mappingName; empty text when not loaded, the mapping or the value is unknown, or the field is absent.
    virtual QString GetTranslation(const QString& mappingName, const QString& value, int index) = 0;
};
