#pragma once
// The status manager of one supervised printer: its polling thread follows the printer's status, takes the
// printer over (PC ID and PC mode) when it comes online, releases it when supervision ends, signals the
// per-printer named events "Local\SUPENABLED" + ID (printer not under active supervision) and
// "Local\OFFLINE" + ID (printer not initialised), and publishes the printer's state to the notification
// clients.
#include "BidiCom/ComRequest.h"
#include "printerstatus/PrinterStatus.h"

#include <cstdint>

namespace quillon {

class IBidiCom;
class IPrinterEventManager;
class IStatusNotifier;
class IStatusReaderManager;
class PrinterInstance;

class IStatusManager {
public:
    // Binds the manager to its printer and starts the polling thread. printer, notifier, reader, events and
    // sessions are not owned and must outlive the manager; reader, events and sessions may be null only in
    // tests that never reach them. 1 ready; 0 when already initialized, printer or notifier is null, the own
    // link cannot be built or the thread cannot start.
    virtual int32_t Initialize(PrinterInstance* printer, IStatusNotifier* notifier, IStatusReaderManager* reader,
                               IPrinterEventManager* events, IBidiCom* sessions) = 0;
    // Sets the poll-stop event: a status reading in progress ends, the thread makes no further reading. The
    // thread itself ends when the manager is deleted. Returns the result of setting the event (1 set).
    virtual int32_t RequestStop() = 0;
    // Reads the printer's status through the status reader (under the poll lock, so it may wait for one
    // polling cycle) and copies it to *out. Thread-safe.
    virtual void GetStatus(ComRequest* request, PrinterStatus* out, int32_t force, int32_t retry) = 0;
    // Print-checkpoint supervision of the language-monitor flow; flags: the nine checkpoint flags (Se,
    // connectivity at session opening, connectivity, not busy, StartMAG, OptionDpi, EndDoc, End, DocDuplex;
    // none set: Ss). Waits for the printer to take the job's data, raises the alert of a condition that stops
    // the job and waits for it to clear or for the user's answer. 1 the job goes on, 0 it is stopped. Ends soon
    // after RequestStop or when the printer's supervision is switched off (then 1).
    virtual int32_t CheckPrinterStatus(ComRequest* request, const int32_t flags[9], uint32_t jobId) = 0;
    // Stores the pending-request flag (1 while a client job command runs). Thread-safe.
    virtual void SetPendingRequest(int32_t value) = 0;
    // Stops the thread: releases the printer (bounded) and signals "Local\SUPENABLED" + ID.
    virtual ~IStatusManager() = default;
};

} // namespace quillon
