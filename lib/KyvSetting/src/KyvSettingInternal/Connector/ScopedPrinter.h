#pragma once
// An open spooler printer for the length of one connector request: opened with the request's access right,
// closed when the object goes.
#include "platform/PrinterApi.h"

#include <string>

namespace KyvSettingInternal {

class ScopedPrinter {
public:
    ScopedPrinter() = default;
    ~ScopedPrinter() { Close(); }
    ScopedPrinter(const ScopedPrinter&) = delete;
    ScopedPrinter& operator=(const ScopedPrinter&) = delete;

    // Opens the printer (null name: fails) with the access right. False, the reason in platform::GetLastError,
    // when the spooler refuses or gives no handle. Blocks briefly on the spooler's tables.
    bool Open(const char16_t* printerName, uint32_t access);
    void Close();

    platform::PrinterHandle Get() const { return handle_; }

private:
    platform::PrinterHandle handle_ = nullptr;
};

} // namespace KyvSettingInternal
