#include "PrinterSupervisor/FactoryPrinterSupervisor.h"

#include "Logger/LogLevel.h"
#include "PrinterSupervisor/IdlePrinterSupervisor.h"

#include <new>

namespace quillon {

std::unique_ptr<IPrinterSupervisor> FactoryPrinterSupervisor::Build(ILogger* logger, IAppParamManager* params) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryPrinterSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryPrinterSupervisor::Build");
    }
    try {
        // The printer's managers (status, events, sessions, broker) are not part of the service yet.
        return std::make_unique<IdlePrinterSupervisor>(logger, params);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace quillon
