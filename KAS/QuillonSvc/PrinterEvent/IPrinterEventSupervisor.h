#pragma once
// The supervisor of one printer event: runs the event's work once on its own thread, then reports itself
// finished. Built, started and deleted by the printer's event manager.
#include <cstdint>

namespace quillon {

class IBidiCom;
class PrinterInstance;

class IPrinterEventSupervisor {
public:
    // Starts the thread with the printer and its session manager (not owned; they outlive the supervisor).
    // 1 started; 0 when already started or the thread cannot start.
    virtual int32_t Start(PrinterInstance* printer, IBidiCom* sessions) = 0;
    virtual int32_t IsStarted() = 0;
    // 1 once the work has run (thread-safe).
    virtual int32_t IsFinished() = 0;
    // Stops the thread (15 s at most for it to end by itself, then joined).
    virtual ~IPrinterEventSupervisor() = default;
};

} // namespace quillon
