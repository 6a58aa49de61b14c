#include "ExtCom/FactoryComFlowSupervisor.h"

#include "ExtCom/CSUComFlowSupervisor.h"
#include "ExtCom/LNSComFlowSupervisor.h"
#include "ExtCom/LMComFlowSupervisor.h"
#include "ExtCom/SDKComFlowSupervisor.h"
#include "Logger/LogLevel.h"

#include <new>

namespace quillon {

IComFlowSupervisor* FactoryComFlowSupervisor::Build(ILogger* logger, uint32_t flow) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryComFlowSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryComFlowSupervisor::Build");
    }
    switch (flow) {
    case kFlowLanguageMonitor:
        return new (std::nothrow) LMComFlowSupervisor(logger);
    case kFlowSdk:
        return new (std::nothrow) SDKComFlowSupervisor(logger);
    case kFlowLns:
        return new (std::nothrow) LNSComFlowSupervisor(logger);
    case kFlowUpdateControl:
        return new (std::nothrow) CSUComFlowSupervisor(logger);
    default:
        return nullptr;
    }
}

} // namespace quillon
