/*
 * Makes the connection manager with the global logger, which may be null. No printer builder is
 * passed, so the manager falls back on FactoryPrinter::Build; std::bad_alloc becomes a null
 * result.
 */
#include "PrinterConnection/FactoryPrinterConnectionManager.h"

#include "PrinterConnection/PrinterConnectionManager.h"
#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"

#include <new>

namespace quillon {

std::unique_ptr<IPrinterConnectionManager> FactoryPrinterConnectionManager::Build(IAppParamManager* params) {
    ILogger* logger = GlobalLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryPrinterConnectionManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryPrinterConnectionManager::Build");
    }
    try {
        return std::make_unique<PrinterConnectionManager>(logger, params);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace quillon
