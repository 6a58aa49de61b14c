#pragma once
// One duplex preset of a ribbon: how the front and the back of a card are printed with it. Read-only once its
// ribbon holds it; not thread-safe for writes, safe to read from several threads after loading.
#include <string>

class IDuplexPresetItemManager {
public:
    // Frees the texts.
    virtual ~IDuplexPresetItemManager() = default;

    // Sets the initialised flag; true, every time.
    virtual bool Initialize() = 0;

    // The preset's number ("duplexPresetID").
    virtual int GetDuplexPresetID() const = 0;

    // The key under which the owning ribbon holds the preset; -1 while no ribbon holds it.
    virtual int GetMapKey() const = 0;
    virtual void SetMapKey(int key) = 0;

    // The driver's duplex mode code ("gpdDuplexModeCode"): at most 25 characters, zero-terminated, inside the
    // record and valid as long as it lives.
    virtual const char* GetGpdDuplexModeCode() const = 0;

    // Copies of the translation identifiers of the preset's name and description.
    virtual std::string GetTranslationDuplexPresetID() const = 0;
    virtual std::string GetDescriptionDuplexPresetID() const = 0;

    // Ribbon identifiers of the virtual printer used for the front (recto) and the back (verso).
    virtual int GetRectoVirtualPrinterRibbonID() const = 0;
    virtual int GetVersoVirtualPrinterRibbonID() const = 0;

    // True for a custom preset ("duplexPresetCustom" was "true").
    virtual bool IsDuplexPresetCustom() const = 0;
};
