/*
 * Runs a flow that neither reads nor answers: creation, run and destruction are logged under the
 * class name its creator passed in, and the run stops the listener.
 */
#include "ExtCom/PendingComFlowSupervisor.h"

#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"

namespace quillon {

PendingComFlowSupervisor::PendingComFlowSupervisor(ILogger* logger, const std::u16string& className)
    : GenericComFlowSupervisor(logger), className_(className) {
    // The logger may be null; the flow then works the same without its log lines.
    if (logger != nullptr) {
        logger->Log(u"[%s] [%s] [Creating] {%s}", kLevelInfo, className_,
                    u"quillon::PendingComFlowSupervisor::PendingComFlowSupervisor");
    }
}

PendingComFlowSupervisor::~PendingComFlowSupervisor() {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [%s] [Destructing] {%s}", kLevelInfo, className_,
                         u"quillon::PendingComFlowSupervisor::~PendingComFlowSupervisor");
    }
    EndFlow();
}

void PendingComFlowSupervisor::ThreadProcessing() {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [%s] [not available in this service] {%s}", kLevelInfo, className_,
                         u"quillon::PendingComFlowSupervisor::ThreadProcessing");
    }
    // Does not depend on the logger, so the connection also ends when nothing can be logged.
    if (listener_ != nullptr) {
        listener_->Stop();
    }
}

} // namespace quillon
