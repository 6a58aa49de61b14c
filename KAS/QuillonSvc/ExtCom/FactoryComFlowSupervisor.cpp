/*
 * Turns a flow number into the object that serves that flow, handed over as the common interface
 * so the caller needs no concrete class. The logger may be null here.
 */
#include "ExtCom/FactoryComFlowSupervisor.h"

#include "ExtCom/CSUComFlowSupervisor.h"
#include "ExtCom/LNSComFlowSupervisor.h"
#include "ExtCom/LMComFlowSupervisor.h"
#include "ExtCom/SDKComFlowSupervisor.h"
#include "Logger/LogLevel.h"

#include <new>

namespace quillon {

std::unique_ptr<IComFlowSupervisor> FactoryComFlowSupervisor::Build(ILogger* logger, uint32_t flow) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryComFlowSupervisor] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryComFlowSupervisor::Build");
    }
    switch (flow) {
    case kFlowLanguageMonitor:
        // The nothrow form turns a failed allocation of the flow object into a null result; an
        // exception thrown by a constructor would still reach the caller.
        return std::unique_ptr<IComFlowSupervisor>(new (std::nothrow) LMComFlowSupervisor(logger));
    case kFlowSdk:
        return std::unique_ptr<IComFlowSupervisor>(new (std::nothrow) SDKComFlowSupervisor(logger));
    case kFlowLns:
        return std::unique_ptr<IComFlowSupervisor>(new (std::nothrow) LNSComFlowSupervisor(logger));
    case kFlowUpdateControl:
        return std::unique_ptr<IComFlowSupervisor>(new (std::nothrow) CSUComFlowSupervisor(logger));
    default:
        return nullptr;
    }
}

} // namespace quillon
