#pragma once
#include "Logger/ILogger.h"

#include <string>

namespace quillon {

class PrinterInstance;

// Stand-in for a printer manager that is not part of the service yet (status reader, communication sessions,
// printer events, status manager): Initialize succeeds and says in the debug log that nothing runs.
class IdlePrinterManager {
public:
    IdlePrinterManager(ILogger* logger, const std::u16string& className);
    ~IdlePrinterManager();

    bool Initialize(PrinterInstance* printer);
    // The status manager's stop request: nothing to stop.
    void RequestStop() {}

private:
    ILogger* logger_;
    std::u16string className_;
};

} // namespace quillon
