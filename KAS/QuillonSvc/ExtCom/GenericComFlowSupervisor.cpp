#include "ExtCom/GenericComFlowSupervisor.h"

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
