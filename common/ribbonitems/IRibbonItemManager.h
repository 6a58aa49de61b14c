#pragma once
// One ribbon of the ribbon list: its identifiers, its driver code, its panels and the duplex presets offered
// with it. Read-only once loaded; safe to read from several threads after loading.
#include "IDuplexPresetItemManager.h"

#include <memory>
#include <string>

class IRibbonItemManager {
public:
    // Deletes every preset of the map, then the texts.
    virtual ~IRibbonItemManager() = default;

    // Sets the initialised flag; true, every time.
    virtual bool Initialize() = 0;

    // The ribbon's number ("ribbonID"), the list's key.
    virtual int GetRibbonID() const = 0;

    // Copies of the translation identifiers of the ribbon's name and of its two range texts.
    virtual std::string GetTranslationRibbonID() const = 0;
    virtual std::string GetTranslationRange1RibbonID() const = 0;
    virtual std::string GetTranslationRange2RibbonID() const = 0;

    // The driver's ribbon code ("gpdRibbonCode"): at most 25 characters, zero-terminated, inside the record and
    // valid as long as it lives; the list's second key.
    virtual const char* GetGpdRibbonCode() const = 0;

    // The ribbon that may stand in for this one, and the ribbon's range type.
    virtual int GetSubstituableRibbonID() const = 0;
    virtual int GetRibbonRangeTypeID() const = 0;

    // Panels: an overlay panel, a black (K) panel, black only; and the short-ribbon mark.
    virtual bool IsRibbonOverlay() const = 0;
    virtual bool IsRibbonK() const = 0;
    virtual bool IsRibbonOnlyK() const = 0;
    virtual bool IsRibbonShort() const = 0;

    // Takes the preset: gives it the key (SetMapKey) and stores it under that key; a preset already stored
    // under the key is deleted and replaced. A null preset is ignored.
    virtual void AddDuplexPreset(int key, std::unique_ptr<IDuplexPresetItemManager> preset) = 0;

    // The key of the default duplex preset; -1 until set.
    virtual void SetDefaultUIDuplexPresetID(int value) = 0;
    virtual int GetDefaultUIDuplexPresetID() const = 0;

    // The key of the simplex preset; -1 until set.
    virtual void SetUISimplexPresetID(int value) = 0;
    virtual int GetUISimplexPresetID() const = 0;

    // The preset stored under the key (owned by the ribbon), or null when there is none.
    virtual IDuplexPresetItemManager* GetDuplexPreset(int key) const = 0;

    // The number of presets in the map.
    virtual int GetDuplexPresetCount() const = 0;
};
