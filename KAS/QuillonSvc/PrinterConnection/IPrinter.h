#pragma once
// One printer that the centre service supervises, kept by the printer connection manager from its
// enumeration until it disappears or the service stops.
#include "Printer/PrinterInfo.h"

#include <cstdint>
#include <string>

namespace quillon {

class IPrinter {
public:
    // Gives the printer its ID, publishes its driver and port type in the spooler data, builds its instance
    // and starts its supervisor. True on success; false on failure (nothing left built) or when already
    // initialised. Runs on the connection manager's thread.
    virtual bool Initialize(const std::u16string& printerName, const PrinterInfo& info) = 0;

    virtual int32_t GetPrinterType() const = 0;
    virtual const std::u16string& GetPortName() const = 0;
    virtual int32_t GetPortType() const = 0;
    // The supervision flag: 0 or the bidi attribute bit 0x800.
    virtual uint32_t IsSupervisionEnabled() const = 0;
    // Follows the spooler's bidi attribute: stored in the printer and in its instance.
    virtual void SetSupervisionEnabled(uint32_t flag) = 0;

    // Deletes the supervisor (stopping everything below it), then the instance.
    virtual ~IPrinter() = default;
};

} // namespace quillon
