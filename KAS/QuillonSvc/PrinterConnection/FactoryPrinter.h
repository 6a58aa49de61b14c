#pragma once
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "PrinterConnection/IPrinter.h"

#include <memory>

namespace quillon {

class FactoryPrinter {
public:
    // A new, uninitialised Printer; null when memory runs out. The caller owns it.
    static std::unique_ptr<IPrinter> Build(ILogger* logger, IAppParamManager* params);
};

} // namespace quillon
