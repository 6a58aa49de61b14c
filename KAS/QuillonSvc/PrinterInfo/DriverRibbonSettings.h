#pragma once
// The driver ribbon settings of one printer over its settings handle and the settings library that made it.
// Used on the caller's thread; the handle is the printer instance's and must outlive this object.
#include "PrinterInfo/IDriverRibbonSettings.h"

namespace quillon {
class ISettingLibrary;
} // namespace quillon

namespace utility {

class DriverRibbonSettings final : public IDriverRibbonSettings {
public:
    DriverRibbonSettings(quillon::ISettingLibrary& library, void* handle) : library_(library), handle_(handle) {}

    bool Pull() override;
    bool ContainsKey(const char* key) override;
    bool IsEnabled(const char* key) override;
    bool GetValue(const char* key, std::string* value) override;
    // The driver-setting helpers' update over the handle.
    void UpdateDriverSettings(IRibbonItemListManager* ribbons, const DriverSettingsUpdate& update) override;

private:
    quillon::ISettingLibrary& library_;
    void* handle_;
};

} // namespace utility
