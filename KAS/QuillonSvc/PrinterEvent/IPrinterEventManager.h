#pragma once
// The printer-event manager of one supervised printer: it runs the short-lived supervisors of printer events
// 1 to 4, each started while its named event "Local\EV<n>" + printer ID is signalled.
#include <cstdint>

namespace quillon {

class IBidiCom;
class PrinterInstance;

class IPrinterEventManager {
public:
    // Binds the manager to the printer and its session manager (not owned, must outlive the manager) and
    // starts its thread. 1 ready, 0 not.
    virtual int32_t Initialize(PrinterInstance* printer, IBidiCom* sessions) = 0;
    // Starts the supervisor of printer event n (1 to 4) unless one is already running. Does not block on the
    // printer. Thread-safe.
    virtual void StartEventSupervisor(int32_t eventNumber) = 0;
    // 1 when no event supervisor is running (also when none was ever started), else 0. Thread-safe.
    virtual int32_t AreSupervisorsFinished() = 0;
    virtual ~IPrinterEventManager() = default;
};

} // namespace quillon
