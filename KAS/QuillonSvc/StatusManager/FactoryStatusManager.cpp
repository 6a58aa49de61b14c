/*
 * Builds status managers and logs each build when there is a logger. The result polls no printer
 * until its Initialize is called.
 */
#include "StatusManager/FactoryStatusManager.h"

#include "Logger/ILogger.h"
#include "Logger/LogLevel.h"
#include "StatusManager/StatusManager.h"

#include <new>

namespace quillon {

std::unique_ptr<IStatusManager> FactoryStatusManager::Build(ILogger* logger, IAppParamManager* parameters) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryStatusManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryStatusManager::Build");
    }
    // A failed allocation gives null here instead of throwing, so callers must test the result.
    return std::unique_ptr<IStatusManager>(new (std::nothrow) StatusManager(logger, parameters));
}

} // namespace quillon
