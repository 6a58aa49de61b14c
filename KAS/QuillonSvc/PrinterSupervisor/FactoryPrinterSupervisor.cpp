/*
 * Logs the build when there is a logger and makes one printer supervisor, turning a failed
 * allocation into a null result; an exception of another kind passes on to the caller.
 */
#include "PrinterSupervisor/FactoryPrinterSupervisor.h"

#include "Logger/LogLevel.h"
#include "PrinterSupervisor/PrinterSupervisor.h"

#include <new>

namespace quillon {

std::unique_ptr<IPrinterSupervisor> FactoryPrinterSupervisor::Build(ILogger* logger, IAppParamManager* params) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryPrinterSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryPrinterSupervisor::Build");
    }
    try {
        return std::make_unique<PrinterSupervisor>(logger, params);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace quillon
