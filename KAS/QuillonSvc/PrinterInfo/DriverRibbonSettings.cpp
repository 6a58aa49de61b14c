/*
 * Binds one settings handle to the library calls that need it, so that callers work with keys
 * alone; the lookups answer false for a null key without asking the library.
 */
#include "PrinterInfo/DriverRibbonSettings.h"

#include "PrinterInfo/DriverSettingRules.h"
#include "Setting/ISettingLibrary.h"

namespace utility {

bool DriverRibbonSettings::Pull() {
    return library_.Pull(handle_);
}

bool DriverRibbonSettings::ContainsKey(const char* key) {
    return key != nullptr && library_.ContainsKey(handle_, key);
}

bool DriverRibbonSettings::IsEnabled(const char* key) {
    return key != nullptr && library_.IsEnable(handle_, key);
}

bool DriverRibbonSettings::GetValue(const char* key, std::string* value) {
    return key != nullptr && library_.GetValue(handle_, key, value);
}

// The order matters: a value counts only when its key exists and is enabled.
bool SettingHolds(IDriverRibbonSettings& settings, const char* key, const char* text) {
    std::string value;
    return settings.ContainsKey(key) && settings.IsEnabled(key) && settings.GetValue(key, &value) && value == text;
}

void DriverRibbonSettings::UpdateDriverSettings(IRibbonItemListManager* ribbons, const DriverSettingsUpdate& update) {
    // The qualified name is needed, since the member of the same name hides the free function
    // here.
    utility::UpdateDriverSettings(library_, handle_, ribbons, update);
}

} // namespace utility
