/*
 * Holds what the concrete flows share: the stop event, the borrowed collaborators and two ways to
 * run ThreadProcessing. Start runs it on a thread of its own, Serve on the caller's; whichever
 * succeeds first uses the object up, since flowState_ never goes back to 0. EndFlow sets the stop
 * event, waits for the thread and only then drops the pointers.
 */
#include "ExtCom/GenericComFlowSupervisor.h"

#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"
#include "StatusManager/IStatusManager.h"
#include "platform/Event.h"

#include <exception>

namespace quillon {

GenericComFlowSupervisor::GenericComFlowSupervisor(ILogger* logger)
    : GenericThreadManager(logger), stop_(platform::Event::CreateUnnamed(true, false)) {}

GenericComFlowSupervisor::~GenericComFlowSupervisor() {
    EndFlow();
}

void GenericComFlowSupervisor::EndFlow() {
    RequestStop();
    // The pointers may be cleared only after this wait, because ThreadProcessing reads them
    // without a lock.
    TerminateThread(kTerminateTimeoutMs);
    Keep(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GenericComFlowSupervisor::Keep(IPipeListener* listener, PrinterInstance* printer, IBidiCom* communication,
                                    IStatusManager* statusManager, IGloNotExtComManager* notificationManager,
                                    IChkSwUpdManager* updateManager) {
    listener_ = listener;
    printer_ = printer;
    communication_ = communication;
    statusManager_ = statusManager;
    notificationManager_ = notificationManager;
    updateManager_ = updateManager;
}

void GenericComFlowSupervisor::RequestStop() {
    if (stop_) {
        stop_->Set();
    }
}

platform::Waitable* GenericComFlowSupervisor::FlowStopEvent() const {
    return stop_.get();
}

uint32_t GenericComFlowSupervisor::ClientProcessId() const {
    return listener_ != nullptr ? listener_->GetClientProcessId() : 0;
}

void GenericComFlowSupervisor::LogLifecycle(const char16_t* flow, const char16_t* phase, const char16_t* where) const {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [%s] [%s] {%s}", kLevelInfo, flow, phase, where);
    }
}

void GenericComFlowSupervisor::StopRunningListener() {
    // A flow run by Serve has no thread of its own, so the thread state is what decides here, not
    // flowState_.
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
    if (flowState_ != 0 || !stop_) {
        return 0;
    }
    // The collaborators must be in place before the thread starts, as it uses them at once. A
    // failed start clears them and leaves flowState_ at 0, so Start may be tried again.
    Keep(listener, printer, communication, statusManager, notificationManager, updateManager);
    if (StartThread(-1) == 0) {
        Keep(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    flowState_ = 1;
    return 1;
}

int GenericComFlowSupervisor::Serve(IPipeListener* listener, PrinterInstance* printer, IBidiCom* communication,
                                    IStatusManager* statusManager, IGloNotExtComManager* notificationManager,
                                    IChkSwUpdManager* updateManager) {
    if (flowState_ != 0 || !stop_) {
        return 0;
    }
    // Set before the work begins, so a flow that ended with an exception cannot be served again
    // either.
    flowState_ = 1;
    Keep(listener, printer, communication, statusManager, notificationManager, updateManager);
    try {
        ThreadProcessing();
    } catch (const std::exception& e) {
        if (GetLogger() != nullptr) {
            GetLogger()->Log(u"[%s] [GenericComFlowSupervisor] [Serve] [exception: %S] {%s}", kLevelError, e.what(),
                             u"quillon::GenericComFlowSupervisor::Serve");
        }
        // The exception skipped whatever ThreadProcessing does at its end, so the connection is
        // ended here. The result is still 1: it says that the flow ran, not that it succeeded.
        if (listener != nullptr) {
            listener->Stop();
        }
    }
    return 1;
}

} // namespace quillon
