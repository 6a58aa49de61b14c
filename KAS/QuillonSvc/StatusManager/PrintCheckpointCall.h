#pragma once
// The state of one checkpoint call and of one pass of its alert wait, shared by the call's phases
// (PrintCheckpointSupervisor.cpp) and the alert handlings (PrintCheckpointAlerts.cpp).
#include "StatusManager/PrintCheckpointSupervisor.h"

#include "Utility/SpoolerUtility.h"

#include "platform/Event.h"

namespace quillon {

// The button events of an alert: "Global\SMB1" (OK) to "Global\SMB4" (nothing) + printer ID.
constexpr int kButtonCount = 4;
constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr int kRetryButton = 3;

struct PrintCheckpointSupervisor::CheckpointCall {
    ComRequest* request = nullptr;
    Checkpoint checkpoint = Checkpoint::kSs;
    uint32_t jobId = 0;
    std::u16string printerName;
    std::u16string jobName;
    std::u16string machineName;
    std::u16string userName;
    int32_t result = 0;
    bool checkAgain = false;
    bool recoveryPending = false;
    bool offlineSeen = false;
    bool skip36 = false;
    bool skip29 = false;
    bool skip38 = false;
    std::array<std::unique_ptr<platform::Event>, kButtonCount> buttons;

    bool AtSe() const { return checkpoint == Checkpoint::kSe; }
    // Se without a recovery pending checks the error-level lines only and leaves the job conditions alone.
    bool ErrorsOnly() const { return AtSe() && !recoveryPending; }
    bool JobDeleting() const { return utility::IsJobDeleting(printerName, jobId) != 0; }
    // The lowest button set (1 OK, 2 Cancel, 3 Retry, 4 nothing), 0 when none.
    int PressedButton() const {
        for (int i = 0; i < kButtonCount; ++i) {
            if (buttons[i] && buttons[i]->IsSignalled()) {
                return i + 1;
            }
        }
        return 0;
    }
    void SetButton(int n) {
        if (n >= 1 && n <= kButtonCount && buttons[n - 1]) {
            buttons[n - 1]->Set();
        }
    }
};

// What one pass of the alert wait looks at: the code, the status just read, whether the spooler deletes the
// job, and whether the printer reports its own panel buttons (raw byte 2 bit 0x02).
struct PrintCheckpointSupervisor::AlertPoll {
    int32_t code;
    const PrinterStatus& status;
    bool deleting;
    bool panel;
    bool StillSet() const { return IsConditionStillSet(code, status); }
};

} // namespace quillon
