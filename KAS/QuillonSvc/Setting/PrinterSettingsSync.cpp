/*
 * Ties the fixed-size list to the spooler: Load and Save both pass the one key the values live
 * under. Load also records the error that LastLoadError returns; Save leaves it alone.
 */
#include "Setting/PrinterSettingsSync.h"

#include <new>

namespace intersettings {
inline namespace service {

std::unique_ptr<IPrinterSettingsSync> FactoryPrinterSettingsSync::Build() {
    return std::unique_ptr<IPrinterSettingsSync>(new (std::nothrow) PrinterSettingsSync());
}

bool PrinterSettingsSync::Load(platform::PrinterHandle printer, const char* valueName) {
    return list_.Load(printer, kPrinterDataKey, valueName, &lastLoadError_);
}

bool PrinterSettingsSync::Save(platform::PrinterHandle printer, const char* valueName) {
    return list_.Save(printer, kPrinterDataKey, valueName);
}

} // namespace service
} // namespace intersettings
