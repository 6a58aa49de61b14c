/*
 * Builds the supervisor with the global logger, which may be null and is then passed on as null.
 * Just std::bad_alloc turns into a null result; another exception from the constructor goes on to
 * the caller.
 */
#include "ChkSwUpd/FactoryChkSwUpdSupervisor.h"

#include "ChkSwUpd/ChkSwUpdSupervisor.h"
#include "Logger/GlobalLogger.h"
#include "Logger/LogLevel.h"

#include <new>
#include <utility>

namespace quillon {

std::unique_ptr<IChkSwUpdSupervisor> FactoryChkSwUpdSupervisor::Build(IAppParamManager* params, ComFlowBuilder build) {
    ILogger* logger = GlobalLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryChkSwUpdSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryChkSwUpdSupervisor::Build");
    }
    try {
        return std::make_unique<ChkSwUpdSupervisor>(logger, params, std::move(build));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace quillon
