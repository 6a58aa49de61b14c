/*
 * Builds the check manager behind its interface; a standard exception from its allocation or
 * constructor ends here and becomes a null result, so the caller must test the pointer before use.
 */
#include "ChkSwUpd/FactoryChkSwUpdManager.h"

#include "ChkSwUpd/ChkSwUpdManager.h"
#include "Logger/LogLevel.h"

#include <new>

namespace quillon {

std::unique_ptr<IChkSwUpdManager> FactoryChkSwUpdManager::Build(ILogger* logger) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryChkSwUpdManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryChkSwUpdManager::Build");
    }
    try {
        return std::make_unique<ChkSwUpdManager>(logger);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace quillon
