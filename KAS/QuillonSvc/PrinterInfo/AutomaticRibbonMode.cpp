#include "PrinterInfo/AutomaticRibbonMode.h"

#include "Printer/PrinterInstance.h"
#include "Setting/SettingLibrary.h"

#include <string>

namespace quillon {

RibbonModeChange ForceAutomaticRibbonMode(PrinterInstance* printer) {
    void* handle = printer->GetSettingsHandle();
    if (handle == nullptr) {
        return RibbonModeChange::Unchanged;
    }
    ISettingLibrary& library = DefaultSettingLibrary();
    library.Pull(handle);
    std::string value;
    if (!library.ContainsKey(handle, "UIRibbonMode") || !library.IsEnable(handle, "UIRibbonMode") ||
        !library.GetValue(handle, "UIRibbonMode", &value) || value != "0") {
        return RibbonModeChange::Unchanged;
    }
    if (!library.SetValue(handle, "UIRibbonMode", "1") || !library.PushValue(handle, "UIRibbonMode")) {
        return RibbonModeChange::ForcingFailed;
    }
    return RibbonModeChange::Forced;
}

} // namespace quillon
