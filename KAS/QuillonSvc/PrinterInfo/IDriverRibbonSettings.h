#pragma once
// The printer's driver settings as the ribbon type management uses them: the settings handle's pull, the
// presence, enabled state and value of one setting, and the update of the ribbon-dependent settings after a
// ribbon change. Implemented over the printer instance's settings handle; used on the caller's thread only.
#include <string>

class IRibbonItemListManager;

namespace utility {

// What the update of the ribbon-dependent driver settings is given.
struct DriverSettingsUpdate {
    bool push = true;
    std::string ribbonIdentifier; // decimal ribbon identifier of the driver ribbon code, "0" when unknown
    std::string presetText;       // the value of "IGDuplexPreset"
    bool duplexSet = false;
    bool presetUnset = false;
    bool autoRibbonMode = false;
    bool ribbonTypeChanged = false;
    bool autoMagTrackMode = false;
    bool optionBitA = false;
    bool optionBitB = false;
};

class IDriverRibbonSettings {
public:
    virtual ~IDriverRibbonSettings() = default;
    // Reads the settings afresh from their sources. False when the pull failed.
    virtual bool Pull() = 0;
    virtual bool ContainsKey(const char* key) = 0;
    virtual bool IsEnabled(const char* key) = 0;
    // The setting's value text; false (value untouched) when the setting has none.
    virtual bool GetValue(const char* key, std::string* value) = 0;
    // Brings the ribbon-dependent settings in line with the ribbon (the driver-setting helpers). The result is
    // not used by the ribbon type management.
    virtual void UpdateDriverSettings(IRibbonItemListManager* ribbons, const DriverSettingsUpdate& update) = 0;
};

// True when the setting exists, is enabled and holds exactly text: "1" for the automatic ribbon and
// magnetic-track modes, "0" for a ribbon chosen by hand. Reads the values the settings hold (no pull).
bool SettingHolds(IDriverRibbonSettings& settings, const char* key, const char* text);

} // namespace utility
