/*
 * Makes a Printer with its default services and turns an exhausted memory into a null result, so
 * callers test one pointer; other exceptions pass through.
 */
#include "PrinterConnection/FactoryPrinter.h"

#include "Logger/LogLevel.h"
#include "PrinterConnection/Printer.h"

#include <new>

namespace quillon {

std::unique_ptr<IPrinter> FactoryPrinter::Build(ILogger* logger, IAppParamManager* params) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryPrinter] [Building] {%s}", kLevelInfo, u"quillon::FactoryPrinter::Build");
    }
    try {
        return std::make_unique<Printer>(logger, params);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace quillon
