#pragma once
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "PrinterSupervisor/IPrinterSupervisor.h"

#include <memory>

namespace quillon {

class FactoryPrinterSupervisor {
public:
    // A new supervisor for one printer; null when memory runs out. The caller owns it. logger and params are
    // not owned and outlive it.
    static std::unique_ptr<IPrinterSupervisor> Build(ILogger* logger, IAppParamManager* params);
};

} // namespace quillon
