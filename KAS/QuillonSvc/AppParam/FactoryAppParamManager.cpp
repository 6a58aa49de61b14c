/*
 * Creates the parameter manager with the global logger, which may be null, and turns a failed
 * allocation into a null result that the caller has to test before calling Initialize.
 */
#include "AppParam/FactoryAppParamManager.h"

#include "AppParam/AppParamManager.h"
#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"

#include <new>

namespace quillon {

std::unique_ptr<IAppParamManager> FactoryAppParamManager::Build() {
    ILogger* logger = GlobalLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryAppParamManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryAppParamManager::Build");
    }
    try {
        return std::make_unique<AppParamManager>(logger);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace quillon
