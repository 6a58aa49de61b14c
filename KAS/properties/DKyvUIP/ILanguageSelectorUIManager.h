#pragma once
// The host's language selector: a modal dialog with the offered languages.
class ILanguageSelectorUIManager {
public:
    virtual ~ILanguageSelectorUIManager() = default;
    virtual bool Initialize() = 0;
    // Fills and translates the dialog and runs it modally: 1 after OK, 0 after closing (and 0 at once when not
    // initialised).
    virtual int Show() = 0;
};
