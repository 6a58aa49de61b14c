#pragma once
// IStatusNotifier over the printer's local notification supervisor: a record travels as a 12-byte request
// (kind, reference into the process-wide record table, size) and the new-client marks are the supervisor's.
#include "StatusManager/IStatusNotifier.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

namespace quillon {

class ILocNotSupervisor;
class LocNotSupervisor;
class PMNewClientEventData;
class QLUINewClientEventData;

class LocNotStatusNotifier : public IStatusNotifier {
public:
    // supervisor: not owned, must outlive the notifier.
    explicit LocNotStatusNotifier(ILocNotSupervisor* supervisor);

    // Registers the record, sends the request, releases the record. -1 when the record cannot be registered
    // or no answer came. Blocks up to the supervisor's own bound (about 20 s).
    int32_t SendNotification(int32_t kind, const std::vector<uint8_t>& record) override;
    // Kind 5: the centre UI client mark; kind 2026: the printer-message client mark of the printer events.
    // Bounded through the printer's LocNotSupervisor; another supervisor is sent to without a bound.
    // A record that no client took (answer 0) is not sent again, and answered 0 at once, while it is the same
    // record, no new client of its kind waits for it (the kind's new-client mark its sender clears) and less than
    // kZeroAnswerHoldMs have passed: the same clients would refuse the same record again, and a printer
    // whose state waits for a client does not cost a pipe round trip every polling cycle.
    int32_t SendNotificationBounded(int32_t kind, const std::vector<uint8_t>& record,
                                    const std::vector<platform::Waitable*>& stopEvents, uint32_t maxMs) override;
    // The same, keeping the record itself while it is held: the next send of the same object is known again
    // without a comparison of its bytes.
    int32_t SendSharedNotificationBounded(int32_t kind, const std::shared_ptr<const std::vector<uint8_t>>& record,
                                          const std::vector<platform::Waitable*>& stopEvents, uint32_t maxMs) override;
    bool IsNewClient(int32_t kind) override;
    bool IsNewClientForStatus() override;
    void ResetNewClientForStatus() override;
    void ResetNewClient(int32_t kind) override;

    static constexpr int64_t kZeroAnswerHoldMs = 60000;

private:
    struct HeldAnswer {
        std::shared_ptr<const std::vector<uint8_t>> record;
        std::chrono::steady_clock::time_point at;
    };
    // The bounded send of either form; `shared` is the record's own object or null (then a copy is held).
    int32_t SendHeldOrBounded(int32_t kind, const std::vector<uint8_t>& record,
                              const std::shared_ptr<const std::vector<uint8_t>>& shared,
                              const std::vector<platform::Waitable*>& stopEvents, uint32_t maxMs);
    bool AnyNewClientMark(int32_t kind, const std::vector<uint8_t>& record);
    // The supervisor's marks of the two kinds, looked up until found: a supervisor keeps the marks it made for
    // as long as it lives, so the polling cycle reads them without the look-up's lock and map each time.
    QLUINewClientEventData* SupervisionMarks();
    PMNewClientEventData* PrinterMessageMarks();

    ILocNotSupervisor* supervisor_;
    LocNotSupervisor* local_; // supervisor_ when it is the printer's local supervisor, else null
    std::mutex heldLock_;
    std::map<int32_t, HeldAnswer> held_; // kind -> the last record answered 0
    std::atomic<QLUINewClientEventData*> supervisionMarks_{nullptr};
    std::atomic<PMNewClientEventData*> printerMessageMarks_{nullptr};
};

} // namespace quillon
