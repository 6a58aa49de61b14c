#pragma once
// The printer-event manager of one printer (see IPrinterEventManager): a table of at most one supervisor per
// event number. StartEventSupervisor puts a new supervisor in the table and wakes the manager's thread, which
// starts it; finished supervisors are deleted by the thread at its next wake-up or replaced by the next
// start of the same event.
//
// Threads: the manager's thread; StartEventSupervisor and AreSupervisorsFinished from the status manager's
// thread. The table is shared under the table lock.
#include "Logger/ILogger.h"
#include "PrinterEvent/IPrinterEventManager.h"
#include "PrinterEvent/IPrinterEventSupervisor.h"
#include "Thread/GenericThreadManager.h"

#include "criticalsection/CriticalSection.h"

#include <map>
#include <memory>

namespace platform {
class Event;
}

namespace quillon {

class PrinterEventManager : public IPrinterEventManager, public GenericThreadManager {
public:
    explicit PrinterEventManager(ILogger* logger);
    // Stops the thread (15 s), then deletes every supervisor (each waits up to 15 s for its own thread; their
    // printer dialogues end at once when "Local\SUPENABLED" is signalled, as the status manager does first).
    ~PrinterEventManager() override;

    int32_t Initialize(PrinterInstance* printer, IBidiCom* sessions) override;
    void StartEventSupervisor(int32_t eventNumber) override;
    int32_t AreSupervisorsFinished() override;

    void ThreadProcessing() override;

private:
    int32_t initialized_ = 0;
    std::unique_ptr<platform::Event> wake_;
    PrinterInstance* printer_ = nullptr;
    IBidiCom* sessions_ = nullptr;
    std::map<int32_t, std::unique_ptr<IPrinterEventSupervisor>> table_;
    criticalsection::CriticalSection tableLock_;
};

class FactoryPrinterEventManager {
public:
    // A new manager; null when memory runs out. Logs "[FactoryPrinterEventManager] [Building]".
    static std::unique_ptr<IPrinterEventManager> Build(ILogger* logger);
};

} // namespace quillon
