#pragma once
#include "PipeListener/IComFlowSupervisor.h"
#include "Logger/ILogger.h"
#include "Thread/GenericThreadManager.h"

#include <memory>

namespace platform {
class Event;
class Waitable;
} // namespace platform

namespace quillon {

// The base of every flow: keeps the collaborators and runs ThreadProcessing of the concrete flow.
class GenericComFlowSupervisor : public IComFlowSupervisor, public GenericThreadManager {
public:
    static constexpr int kTerminateTimeoutMs = 15000;

    explicit GenericComFlowSupervisor(ILogger* logger);
    ~GenericComFlowSupervisor() override;

    int Start(IPipeListener* listener, PrinterInstance* printer, IBidiCom* communication, IStatusManager* statusManager,
              IGloNotExtComManager* notificationManager, IChkSwUpdManager* updateManager) override;
    int Serve(IPipeListener* listener, PrinterInstance* printer, IBidiCom* communication, IStatusManager* statusManager,
              IGloNotExtComManager* notificationManager, IChkSwUpdManager* updateManager) override;
    void RequestStop() override;

protected:
    // Concrete flows call this first in their destructor so the thread ends before their own members go.
    void EndFlow();
    // Writes the "[Creating]"/"[Destructing]" line of a flow; `flow` is the class name, `where` the method.
    void LogLifecycle(const char16_t* flow, const char16_t* phase, const char16_t* where) const;
    // Ends a wait on the listener when the flow thread is still running, so EndFlow need not wait it out.
    void StopRunningListener();
    // Tells the status manager whether a request of this flow is pending.
    void SetPending(int32_t value);
    // The flow's stop event, the first abort event of its printer operations: set by RequestStop and when the
    // flow ends, whether it runs on its own thread or on its listener's.
    platform::Waitable* FlowStopEvent() const;
    // The process of the connected client (0 when unknown): the owner of the sessions it opens.
    uint32_t ClientProcessId() const;

    IPipeListener* listener_ = nullptr;
    PrinterInstance* printer_ = nullptr;
    IBidiCom* communication_ = nullptr;
    IStatusManager* statusManager_ = nullptr;
    IGloNotExtComManager* notificationManager_ = nullptr;
    IChkSwUpdManager* updateManager_ = nullptr;

private:
    void Keep(IPipeListener* listener, PrinterInstance* printer, IBidiCom* communication, IStatusManager* statusManager,
              IGloNotExtComManager* notificationManager, IChkSwUpdManager* updateManager);

    int flowState_ = 0;
    std::unique_ptr<platform::Event> stop_;
};

} // namespace quillon
