/*
 * Ties the list's load and save to one per-printer data key, so callers choose only the value
 * name.
 */
#include "QLUISettingsSync.h"

namespace uisettings {

bool QLUISettingsSync::Load(platform::PrinterHandle printer, const char16_t* valueName) {
    return list_.Load(printer, kPrinterDataKey, valueName);
}

bool QLUISettingsSync::Save(platform::PrinterHandle printer, const char16_t* valueName) {
    return list_.Save(printer, kPrinterDataKey, valueName);
}

} // namespace uisettings
