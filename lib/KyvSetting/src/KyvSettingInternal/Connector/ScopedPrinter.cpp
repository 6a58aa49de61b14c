/*
 * Holds at most one spooler handle. Open drops the earlier handle before it tries, so a failed
 * Open leaves none, and Close may be repeated because it nulls the handle.
 */
#include "ScopedPrinter.h"

namespace KyvSettingInternal {

bool ScopedPrinter::Open(const char16_t* printerName, uint32_t access) {
    Close();
    if (printerName == nullptr) {
        return false;
    }
    platform::PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    platform::PrinterHandle handle = nullptr;
    if (!platform::OpenPrinterW(printerName, &handle, &defaults) || handle == nullptr) {
        return false;
    }
    handle_ = handle;
    return true;
}

void ScopedPrinter::Close() {
    if (handle_ != nullptr) {
        platform::ClosePrinter(handle_);
        handle_ = nullptr;
    }
}

} // namespace KyvSettingInternal
