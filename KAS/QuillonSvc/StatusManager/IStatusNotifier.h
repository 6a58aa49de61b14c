#pragma once
// What the status manager needs of the printer's local notification path: hand one record to the clients of
// a kind, and the new-client marks of a kind.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Waitable;
}

namespace quillon {

class IStatusNotifier {
public:
    // Hands the record to the clients of the kind (5 or 2026). 1 when at least one client took it, 0 when
    // none did, -1 when no answer was obtained (then the caller may send again). Blocks while the record is
    // delivered. Thread-safe.
    virtual int32_t SendNotification(int32_t kind, const std::vector<uint8_t>& record) = 0;
    // As SendNotification, ending within maxMs or once one of stopEvents is signalled (-1 then). A notifier
    // whose sends are short by nature keeps this default.
    virtual int32_t SendNotificationBounded(int32_t kind, const std::vector<uint8_t>& record,
                                            const std::vector<platform::Waitable*>& stopEvents, uint32_t maxMs) {
        (void)stopEvents;
        (void)maxMs;
        return SendNotification(kind, record);
    }
    // As SendNotificationBounded, for a record that its sender keeps unchanged from one send to the next (a
    // new record is a new object): a notifier that keeps a record it was answered for may know it again by
    // its identity, without comparing its bytes.
    virtual int32_t SendSharedNotificationBounded(int32_t kind,
                                                  const std::shared_ptr<const std::vector<uint8_t>>& record,
                                                  const std::vector<platform::Waitable*>& stopEvents, uint32_t maxMs) {
        return record ? SendNotificationBounded(kind, *record, stopEvents, maxMs) : -1;
    }
    // The marks of kind 2026 for a job alert (a new client not yet sent the alert of the running job).
    virtual bool IsNewClientForStatus() { return false; }
    virtual void ResetNewClientForStatus() {}
    // True when a new client of the kind has not yet been sent this printer's current record. Thread-safe.
    virtual bool IsNewClient(int32_t kind) = 0;
    // Clears the new-client mark of the kind. Thread-safe.
    virtual void ResetNewClient(int32_t kind) = 0;
    virtual ~IStatusNotifier() = default;
};

} // namespace quillon
