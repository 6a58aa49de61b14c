#include "ExtCom/GenericComFlowSupervisor.h"

#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"
#include "StatusManager/IStatusManager.h"

namespace quillon {

GenericComFlowSupervisor::GenericComFlowSupervisor(ILogger* logger) : GenericThreadManager(logger) {}

GenericComFlowSupervisor::~GenericComFlowSupervisor() { EndFlow(); }

void GenericComFlowSupervisor::EndFlow() {
    TerminateThread(kTerminateTimeoutMs);
    listener_ = nullptr;
    printer_ = nullptr;
    communication_ = nullptr;
    statusManager_ = nullptr;
    notificationManager_ = nullptr;
    updateManager_ = nullptr;
}

void GenericComFlowSupervisor::LogLifecycle(const char16_t* flow, const char16_t* phase,
                                            const char16_t* where) const {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [%s] [%s] {%s}", kLevelInfo, flow, phase, where);
    }
}

void GenericComFlowSupervisor::StopRunningListener() {
    if (GetThreadState() != kStateIdle && listener_ != nullptr) {
        listener_->Stop();
    }
}

void GenericComFlowSupervisor::SetPending(int32_t value) {
    if (statusManager_ != nullptr) {
        statusManager_->SetPendingRequest(value);
    }
}

int GenericComFlowSupervisor::Start(IPipeListener* listener, PrinterInstance* printer, IBidiCom* communication,
                                    IStatusManager* statusManager, IGloNotExtComManager* notificationManager,
                                    IChkSwUpdManager* updateManager) {
    if (flowState_ != 0) {
        return 0;
    }
    listener_ = listener;
    printer_ = printer;
    communication_ = communication;
    statusManager_ = statusManager;
    notificationManager_ = notificationManager;
    updateManager_ = updateManager;
    if (StartThread(-1) == 0) {
        listener_ = nullptr;
        printer_ = nullptr;
        communication_ = nullptr;
        statusManager_ = nullptr;
        notificationManager_ = nullptr;
        updateManager_ = nullptr;
        return 0;
    }
    flowState_ = 1;
    return 1;
}

} // namespace quillon
