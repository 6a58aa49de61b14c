/*
 * Logs the build through the global logger, when there is one, and gives that same logger to the
 * new notification supervisor.
 */
#include "GloNot/FactoryGloNotSupervisor.h"

#include "GloNot/GloNotSupervisor.h"
#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"

#include <new>
#include <utility>

namespace quillon {

std::unique_ptr<IGloNotSupervisor> FactoryGloNotSupervisor::Build(IAppParamManager* params, ComFlowBuilder build) {
    ILogger* logger = GlobalLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryGloNotSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryGloNotSupervisor::Build");
    }
    try {
        return std::make_unique<GloNotSupervisor>(logger, params, std::move(build));
    } catch (const std::bad_alloc&) {
        // Only exhausted memory becomes null; other exceptions pass through to the caller.
        return nullptr;
    }
}

} // namespace quillon
