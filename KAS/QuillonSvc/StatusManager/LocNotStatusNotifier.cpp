/*
 * Delivers status records to the notification clients through the local supervisor and tells
 * whether new clients are waiting. A record is registered first, and the request that is sent
 * carries only its reference and size. Bounded sends meet in SendHeldOrBounded, which remembers
 * for each kind the last record answered with 0 and repeats that answer without sending, until the
 * hold time passes or a new client appears. heldLock_ guards these held answers; the mark objects
 * are kept in atomics once found.
 */
#include "StatusManager/LocNotStatusNotifier.h"

#include "GloNot/ILocNotSupervisor.h"
#include "GloNot/LocNotSupervisor.h"
#include "centrepipes/NotificationRecords.h"
#include "Notification/NotificationRequest.h"
#include "Notification/PMNewClientEventData.h"
#include "Notification/QLUINewClientEventData.h"

namespace quillon {

namespace {
// Registers the record, hands the request that refers to it to `send` and releases the record again.
// False when the record can't be registered; *result is -1 then, and when the request can't be built.
template <typename Send>
bool SendRegistered(int32_t kind, const std::vector<uint8_t>& record, Send send, int32_t* result) {
    *result = -1;
    const uint32_t reference = RegisterNotificationRecord(record);
    // Reference 0 means that nothing was registered, so there is nothing to release.
    if (reference == 0) {
        return false;
    }
    NotificationRequest request;
    request.kind = kind;
    request.recordReference = reference;
    request.recordSize = static_cast<uint32_t>(record.size());
    // A request that does not encode to exactly kNotificationRequestSize bytes is not sent, and
    // the result stays -1. The record must stay registered while send runs, since the request only
    // refers to it.
    const std::vector<uint8_t> bytes = request.Encode();
    *result = bytes.size() == kNotificationRequestSize ? send(bytes.data()) : -1;
    ReleaseNotificationRecord(reference);
    return true;
}

// Caches the marks once found, so that object must live as long as the notifier uses it. A missing
// or differently typed answer is not cached, and the next call asks again. The release store pairs
// with the acquire load, so a thread that sees the pointer also sees the object behind it.
template <typename Marks> Marks* FoundMarks(ILocNotSupervisor* supervisor, int32_t kind, std::atomic<Marks*>* found) {
    Marks* marks = found->load(std::memory_order_acquire);
    if (marks == nullptr && supervisor != nullptr) {
        marks = dynamic_cast<Marks*>(supervisor->GetNewClientEventData(kind));
        if (marks != nullptr) {
            found->store(marks, std::memory_order_release);
        }
    }
    return marks;
}
} // namespace

// local_ stays null when the supervisor is of another class; bounded sends then take the plain
// path.
LocNotStatusNotifier::LocNotStatusNotifier(ILocNotSupervisor* supervisor)
    : supervisor_(supervisor), local_(dynamic_cast<LocNotSupervisor*>(supervisor)) {}

int32_t LocNotStatusNotifier::SendNotification(int32_t kind, const std::vector<uint8_t>& record) {
    if (supervisor_ == nullptr) {
        return -1;
    }
    int32_t result = -1;
    SendRegistered(
        kind, record, [this](const uint8_t* bytes) { return supervisor_->SendNotification(bytes); }, &result);
    return result;
}

int32_t LocNotStatusNotifier::SendNotificationBounded(int32_t kind, const std::vector<uint8_t>& record,
                                                      const std::vector<platform::Waitable*>& stopEvents,
                                                      uint32_t maxMs) {
    return SendHeldOrBounded(kind, record, nullptr, stopEvents, maxMs);
}

int32_t LocNotStatusNotifier::SendSharedNotificationBounded(int32_t kind,
                                                            const std::shared_ptr<const std::vector<uint8_t>>& record,
                                                            const std::vector<platform::Waitable*>& stopEvents,
                                                            uint32_t maxMs) {
    if (!record) {
        return -1;
    }
    return SendHeldOrBounded(kind, *record, record, stopEvents, maxMs);
}

int32_t LocNotStatusNotifier::SendHeldOrBounded(int32_t kind, const std::vector<uint8_t>& record,
                                                const std::shared_ptr<const std::vector<uint8_t>>& shared,
                                                const std::vector<platform::Waitable*>& stopEvents, uint32_t maxMs) {
    LocNotSupervisor* local = local_;
    if (local == nullptr) {
        // On this path stopEvents and maxMs have no effect, and no answer is held.
        return SendNotification(kind, record);
    }
    // Taken before the send, so the hold time counts from its start: an answer that took
    // kZeroAnswerHoldMs or longer to arrive is already out of date.
    const auto now = std::chrono::steady_clock::now();
    {
        // The lock is let go before the send, so a slow delivery does not block other senders. Two
        // threads may therefore send the same kind at once, and the later answer decides what is
        // held.
        std::lock_guard<std::mutex> guard(heldLock_);
        auto found = held_.find(kind);
        // The held object itself needs no comparison: a sender that shares its record never changes it.
        if (found != held_.end() && (found->second.record.get() == &record || *found->second.record == record) &&
            now - found->second.at < std::chrono::milliseconds(kZeroAnswerHoldMs)) {
            // A new client has not had the held record yet, so its mark overrides the hold.
            if (!AnyNewClientMark(kind, record)) {
                return 0;
            }
        }
    }
    int32_t result = -1;
    if (!SendRegistered(
            kind, record,
            [&](const uint8_t* bytes) { return local->SendNotificationBounded(bytes, stopEvents, maxMs); }, &result)) {
        // A failed registration says nothing about the clients, so the held answer stays as it
        // was.
        return -1;
    }
    std::lock_guard<std::mutex> guard(heldLock_);
    if (result == 0) {
        // Without a shared pointer the record is copied, because the caller's reference need not
        // outlive this call.
        held_[kind] = HeldAnswer{shared ? shared : std::make_shared<const std::vector<uint8_t>>(record), now};
    } else {
        // After 1 or -1 nothing is held, so the same record goes out again on the next call.
        held_.erase(kind);
    }
    return result;
}

QLUINewClientEventData* LocNotStatusNotifier::SupervisionMarks() {
    return FoundMarks(supervisor_, centrepipes::kClientKindSupervision, &supervisionMarks_);
}

PMNewClientEventData* LocNotStatusNotifier::PrinterMessageMarks() {
    return FoundMarks(supervisor_, centrepipes::kClientKindPrinterMessages, &printerMessageMarks_);
}

bool LocNotStatusNotifier::AnyNewClientMark(int32_t kind, const std::vector<uint8_t>& record) {
    if (kind == centrepipes::kClientKindSupervision) {
        QLUINewClientEventData* marks = SupervisionMarks();
        return marks != nullptr && marks->IsNewClient();
    }
    if (kind == centrepipes::kClientKindPrinterMessages) {
        PMNewClientEventData* marks = PrinterMessageMarks();
        if (marks == nullptr) {
            return false;
        }
        // Only the mark its sender clears once the record went: the job-alert mark for a job alert (action 2),
        // the printer-state mark for the others. A mark nobody clears would let every held record go again.
        const bool jobAlert =
            record.size() >= 4 && record[0] == 2 && record[1] == 0 && record[2] == 0 && record[3] == 0;
        // The action is read as four bytes, lowest first: 02 00 00 00 picks the job-alert mark,
        // while 02 01 00 00 (258) or a record shorter than four bytes picks the printer-state
        // mark.
        return jobAlert ? marks->IsNewClientForStatus() : marks->IsNewClientForEvent();
    }
    return false;
}

bool LocNotStatusNotifier::IsNewClientForStatus() {
    PMNewClientEventData* marks = PrinterMessageMarks();
    return marks != nullptr && marks->IsNewClientForStatus();
}

void LocNotStatusNotifier::ResetNewClientForStatus() {
    if (PMNewClientEventData* marks = PrinterMessageMarks()) {
        marks->ResetNewClientForStatus();
    }
}

// For printer messages this reads the printer-state mark; the job-alert mark is asked for through
// IsNewClientForStatus.
bool LocNotStatusNotifier::IsNewClient(int32_t kind) {
    if (kind == centrepipes::kClientKindSupervision) {
        QLUINewClientEventData* marks = SupervisionMarks();
        return marks != nullptr && marks->IsNewClient();
    }
    if (kind == centrepipes::kClientKindPrinterMessages) {
        PMNewClientEventData* marks = PrinterMessageMarks();
        return marks != nullptr && marks->IsNewClientForEvent();
    }
    return false;
}

// Clears the same mark that IsNewClient reads for the kind, so a pending job-alert mark is left to
// ResetNewClientForStatus. Other kinds do nothing.
void LocNotStatusNotifier::ResetNewClient(int32_t kind) {
    if (kind == centrepipes::kClientKindSupervision) {
        if (QLUINewClientEventData* marks = SupervisionMarks()) {
            marks->ResetNewClient();
        }
    } else if (kind == centrepipes::kClientKindPrinterMessages) {
        if (PMNewClientEventData* marks = PrinterMessageMarks()) {
            marks->ResetNewClientForEvent();
        }
    }
}

} // namespace quillon
