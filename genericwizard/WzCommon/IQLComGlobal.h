#pragma once
// Questions to the centre service that need no open printer session. Each returns 1 on success, 0 otherwise
// (no PrinterID, service unreachable, request refused).
#include <QString>

#include <cstdint>

namespace wizard {

class IQLComGlobal {
public:
    // Whether the centre service serves the printer (then pages reach it through QLSCommLayer).
    virtual int IsServiceAvailable(const QString& printerName) = 0;
    // Has the service re-read the printer's general and cleaning information for its screens.
    virtual int RequestCleaningInfoRefresh(const QString& printerName, int32_t withSession, int32_t ownerWord1,
                                           int32_t ownerWord2) = 0;
    virtual ~IQLComGlobal() = default;
};

} // namespace wizard
