/*
 * Lets a test watch and steer the status manager from outside while the manager works on its own
 * thread. The notifier keeps the raw bytes of what it is sent and decodes them only when a test
 * asks, so a test can poll for a state or compare counts before and after a change. One mutex
 * covers its records, answers and new-client marks; the other two doubles use atomic counters
 * instead. The session wrapper forwards to a real session manager, so the emulated printer still
 * receives the commands.
 */
#pragma once
// Test doubles of the status manager's collaborators: a notifier that records every record it is given and
// answers what the test chooses, an event manager that counts starts, and a session manager wrapper that
// counts EnableCommunication calls.
#include "BidiCom/IBidiCom.h"
#include "centrepipes/NotificationRecords.h"
#include "PrinterEvent/IPrinterEventManager.h"
#include "StatusManager/IStatusNotifier.h"

#include "../BidiCom/PrinterLinkFixture.h"
#include "WaitBound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillontest {

using quillon::ComRequest;
using quillon::PrinterStatus;

// Records every notification; answers with a result the test chooses (1 by default).
class RecordingNotifier : public quillon::IStatusNotifier {
public:
    // The record is stored whatever the answer, so refused (0) and unanswered (-1) sends count as
    // well, which is how the tests see repeats.
    int32_t SendNotification(int32_t kind, const std::vector<uint8_t>& record) override {
        std::lock_guard<std::mutex> guard(mutex_);
        records_.emplace_back(kind, record);
        return kind == centrepipes::kClientKindSupervision ? supervisionResult_ : result_;
    }
    // Asking does not clear the mark; it stays until ResetNewClient, so a test can tell whether
    // the manager has dealt with the new client.
    bool IsNewClient(int32_t kind) override {
        std::lock_guard<std::mutex> guard(mutex_);
        return kind == centrepipes::kClientKindPrinterMessages
                   ? newPmClient_
                   : kind == centrepipes::kClientKindSupervision && newSupClient_;
    }
    void ResetNewClient(int32_t kind) override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (kind == centrepipes::kClientKindPrinterMessages) {
            newPmClient_ = false;
        } else if (kind == centrepipes::kClientKindSupervision) {
            newSupClient_ = false;
        }
    }
    // Sets the answer of later sends; returns how many records were sent before.
    size_t SetResult(int32_t result) {
        std::lock_guard<std::mutex> guard(mutex_);
        result_ = result;
        supervisionResult_ = result;
        // Counted under the same lock that changes the answers, so exactly this many records got
        // the old ones.
        return records_.size();
    }
    // Sets the answer of later sends of one kind only.
    void SetResultOf(int32_t kind, int32_t result) {
        // Supervision has its own answer; every other kind shares result_.
        std::lock_guard<std::mutex> guard(mutex_);
        (kind == centrepipes::kClientKindSupervision ? supervisionResult_ : result_) = result;
    }
    void MarkNewPmClient() { MarkNewClient(centrepipes::kClientKindPrinterMessages); }
    void MarkNewClient(int32_t kind) {
        std::lock_guard<std::mutex> guard(mutex_);
        (kind == centrepipes::kClientKindSupervision ? newSupClient_ : newPmClient_) = true;
    }
    bool HasNewClientMark(int32_t kind) { return IsNewClient(kind); }
    // Goes by kind alone, so records that would not decode are counted too.
    size_t CountOf(int32_t kind) const {
        std::lock_guard<std::mutex> guard(mutex_);
        return static_cast<size_t>(
            std::count_if(records_.begin(), records_.end(), [kind](const auto& entry) { return entry.first == kind; }));
    }
    // Message IDs of the state records sent, in order.
    std::vector<int32_t> StateMessages() const {
        // Records that fail to decode, or carry another action, are left out without an error.
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<int32_t> ids;
        for (const auto& entry : records_) {
            centrepipes::PMNotification record;
            if (entry.first == centrepipes::kClientKindPrinterMessages &&
                centrepipes::PMNotification::Decode(entry.second, &record) && record.actionId == 1) {
                ids.push_back(record.messageID);
            }
        }
        return ids;
    }
    // For a run from take-over to release the test expects 1 first and 2 last.
    std::vector<int32_t> SupervisionActions() const {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<int32_t> actions;
        for (const auto& entry : records_) {
            centrepipes::QLUINotification record;
            if (entry.first == centrepipes::kClientKindSupervision &&
                centrepipes::QLUINotification::Decode(entry.second, &record)) {
                actions.push_back(record.actionId);
            }
        }
        return actions;
    }
    // The kind-2026 records of one action (2 job alerts, 3 alert cleared), in order.
    std::vector<centrepipes::PMNotification> PrinterMessages(int32_t action) const {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<centrepipes::PMNotification> found;
        for (const auto& entry : records_) {
            centrepipes::PMNotification record;
            if (entry.first == centrepipes::kClientKindPrinterMessages &&
                centrepipes::PMNotification::Decode(entry.second, &record) && record.actionId == action) {
                found.push_back(record);
            }
        }
        return found;
    }
    bool LastStateIs(int32_t messageId) const {
        // Takes no lock here: StateMessages locks mutex_, which is not recursive, so holding it
        // already would deadlock.
        const auto ids = StateMessages();
        return !ids.empty() && ids.back() == messageId;
    }

private:
    mutable std::mutex mutex_;
    // Nothing is ever removed, so a count taken earlier stays a valid mark for what came later.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> records_;
    int32_t result_ = 1;
    int32_t supervisionResult_ = 1;
    bool newPmClient_ = false;
    bool newSupClient_ = false;
};

class CountingEvents : public quillon::IPrinterEventManager {
public:
    void StartEventSupervisor(int32_t n) override {
        // Event numbers start at 1, so event 3 is counted in starts[2]; numbers outside 1 to 4 are
        // ignored.
        if (n >= 1 && n <= 4) {
            ++starts[n - 1];
        }
    }
    int32_t Initialize(quillon::PrinterInstance*, quillon::IBidiCom*) override { return 1; }
    // No supervisor runs behind this double, so it reports them finished at once.
    int32_t AreSupervisorsFinished() override { return 1; }
    std::atomic<int> starts[4]{};
};

// Counts EnableCommunication calls on the way to the real session manager.
class CountingSessions : public quillon::IBidiCom {
public:
    // The inner manager is not owned and must outlive this wrapper; the fixture therefore destroys
    // the wrapper first.
    explicit CountingSessions(quillon::IBidiCom* inner) : inner_(inner) {}
    int32_t EnableCommunication(ComRequest* r, int32_t enable) override {
        // Counted before the call is forwarded, so a failed call counts too. Any value other than
        // 0 counts as enabling.
        ++(enable != 0 ? enabled : disabled);
        return inner_->EnableCommunication(r, enable);
    }
    int32_t Open(ComRequest* r) override { return inner_->Open(r); }
    int32_t Close(ComRequest* r) override { return inner_->Close(r); }
    int32_t Write(ComRequest* r, const uint8_t* b, uint32_t c) override { return inner_->Write(r, b, c); }
    int32_t Read(ComRequest* r, uint8_t* b, uint32_t s, uint32_t* n) override { return inner_->Read(r, b, s, n); }
    int32_t ReadWithStatus(ComRequest* r, uint8_t* b, uint32_t s, uint32_t* n, PrinterStatus* st) override {
        return inner_->ReadWithStatus(r, b, s, n, st);
    }
    int32_t ReadStatus(ComRequest* r, PrinterStatus* st, int32_t reopen, int32_t force, int32_t retry) override {
        return inner_->ReadStatus(r, st, reopen, force, retry);
    }
    void SetTimeout(uint32_t t) override { inner_->SetTimeout(t); }
    uint32_t GetTimeout() override { return inner_->GetTimeout(); }
    std::atomic<int> enabled{0};
    std::atomic<int> disabled{0};

private:
    quillon::IBidiCom* inner_;
};

} // namespace quillontest
