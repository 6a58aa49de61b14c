#pragma once
// An open spooler printer, closed when the guard goes. For the service's short spooler calls: open, read or
// write, close.
#include "platform/PrinterApi.h"

#include <string>

namespace utility {

class PrinterHandleGuard {
public:
    PrinterHandleGuard() = default;
    ~PrinterHandleGuard();
    PrinterHandleGuard(const PrinterHandleGuard&) = delete;
    PrinterHandleGuard& operator=(const PrinterHandleGuard&) = delete;

    // Opens the printer with the access (PRINTER_ACCESS_ADMINISTER, PRINTER_ALL_ACCESS, ...) and, when
    // rawDatatype, the data type "RAW". Closes what the guard held before. False when the spooler refuses
    // (the reason in platform::GetLastError()).
    bool Open(const std::u16string& printerName, uint32_t access, bool rawDatatype);

    // The handle, or null when not open. Owned by the guard.
    platform::PrinterHandle Get() const { return handle_; }

    void Close();

private:
    platform::PrinterHandle handle_ = nullptr;
};

} // namespace utility
