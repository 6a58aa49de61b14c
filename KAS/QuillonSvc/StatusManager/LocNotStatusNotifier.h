#pragma once
// IStatusNotifier over the printer's local notification supervisor: a record travels as a 12-byte request
// (kind, reference into the process-wide record table, size) and the new-client marks are the supervisor's.
#include "StatusManager/IStatusNotifier.h"

namespace quillon {

class ILocNotSupervisor;

class LocNotStatusNotifier : public IStatusNotifier {
public:
    // supervisor: not owned, must outlive the notifier.
    explicit LocNotStatusNotifier(ILocNotSupervisor* supervisor) : supervisor_(supervisor) {}

    // Registers the record, sends the request, releases the record. -1 when the record cannot be registered
    // or no answer came. Blocks up to the supervisor's own bound (about 20 s).
    int32_t SendNotification(int32_t kind, const std::vector<uint8_t>& record) override;
    // Kind 5: the centre UI client mark; kind 2026: the printer-message client mark of the printer events.
    bool IsNewClient(int32_t kind) override;
    void ResetNewClient(int32_t kind) override;

private:
    ILocNotSupervisor* supervisor_;
};

} // namespace quillon
