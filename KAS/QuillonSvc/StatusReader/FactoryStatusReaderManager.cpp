/*
 * Builds a status reader behind its interface without connecting it to a printer: the caller still
 * has to call Initialize, and a failed allocation comes back as null instead of throwing.
 */
#include "StatusReader/FactoryStatusReaderManager.h"

#include "Logger/ILogger.h"
#include "Logger/LogLevel.h"
#include "StatusReader/StatusReaderManager.h"

#include <new>

namespace quillon {

std::unique_ptr<IStatusReaderManager> FactoryStatusReaderManager::Build(ILogger* logger, IAppParamManager* parameters) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryStatusReaderManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryStatusReaderManager::Build");
    }
    return std::unique_ptr<IStatusReaderManager>(new (std::nothrow) StatusReaderManager(logger, parameters));
}

} // namespace quillon
