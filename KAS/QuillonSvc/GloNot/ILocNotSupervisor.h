#pragma once
#include <cstdint>
#include <vector>

namespace quillon {

class PrinterInstance;
class INewClientEventData;

// The printer side of the notifications: one per supervised printer.
class ILocNotSupervisor {
public:
    // Connects to the internal notifier pipe (kept alive on its own thread). 1 on success; 0 when already
    // initialised or the client could not start.
    virtual int Initialize(PrinterInstance* printer) = 0;
    // Hands the 12-byte request (client kind, record reference, record size) to the global side and returns
    // its answer (1 delivered, 0 not), or -1 when no answer was obtained. Blocks at most about 20 s.
    // Thread-safe.
    virtual int SendNotification(const uint8_t* request) = 0;
    // The new-client marks of a kind this printer has sent to, or null. The object lives as long as this
    // supervisor. Thread-safe (waits at most 2 s for the lock).
    virtual INewClientEventData* GetNewClientEventData(int32_t kind) = 0;

    virtual ~ILocNotSupervisor() = default;
};

// Sends one whole record of the kind through the printer's supervisor: registers it in the record table,
// sends the 12-byte request and releases the record. Same answer as SendNotification (-1: no answer).
int SendNotificationRecord(ILocNotSupervisor* supervisor, int32_t kind, const std::vector<uint8_t>& record);

} // namespace quillon
