/*
 * Holds at most one open spooler handle, which Open replaces and Close or the destructor gives
 * back.
 */
#include "Utility/PrinterHandleGuard.h"

namespace utility {

PrinterHandleGuard::~PrinterHandleGuard() {
    Close();
}

bool PrinterHandleGuard::Open(const std::u16string& printerName, uint32_t access, bool rawDatatype) {
    Close();
    platform::PRINTER_DEFAULTSW defaults{};
    defaults.pDatatype = rawDatatype ? u"RAW" : nullptr;
    defaults.pDevMode = nullptr;
    defaults.DesiredAccess = access;
    // Opened into a local, so handle_ stays null, as Close left it, when the spooler refuses.
    platform::PrinterHandle handle = nullptr;
    if (!platform::OpenPrinterW(printerName.c_str(), &handle, &defaults)) {
        return false;
    }
    handle_ = handle;
    return true;
}

void PrinterHandleGuard::Close() {
    if (handle_ != nullptr) {
        platform::ClosePrinter(handle_);
        handle_ = nullptr;
    }
}

} // namespace utility
