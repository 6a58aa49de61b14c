// The alert wait of a checkpoint call by handling: each pass reads the status, and the handling of the
// alert's print code decides whether the wait ends, what the job's result is and which printer commands go.
#include "StatusManager/PrintCheckpointCall.h"

#include "AppParam/IAppParamManager.h"
#include "Utility/TimingOverride.h"

namespace quillon {

namespace {

constexpr uint32_t kRecoverPauseMs = 3000;

bool Bit(const PrinterStatus& status, int index, uint8_t mask) {
    return (status.rawStatus[index] & mask) != 0;
}

} // namespace

bool PrintCheckpointSupervisor::HandleAlertPoll(CheckpointCall& call, int32_t code, const PrinterStatus& status,
                                                int* autoOkCount) {
    const AlertHandling handling = AlertHandlingOf(code);
    if (handling == AlertHandling::kNone) {
        return false;
    }
    const AlertPoll poll{code, status, call.JobDeleting(), Bit(status, 2, 0x02)};
    switch (handling) {
    case AlertHandling::kNoCommunication:
        return HandleNoCommunication(call, poll);
    case AlertHandling::kRetryCancel:
        return HandleRetryCancel(call, poll);
    case AlertHandling::kCancel:
        return HandleCancel(call, poll);
    case AlertHandling::kOkCancel:
        return HandleOkCancel(call, poll);
    case AlertHandling::kOk:
        return HandleOk(call, poll, autoOkCount);
    case AlertHandling::kPrinterBusy:
        return HandlePrinterBusy(call, poll);
    case AlertHandling::kErrorCancel:
        return HandleErrorCancel(call, poll);
    case AlertHandling::kNone:
        break;
    }
    return false;
}

// ---- one handler a handling ----

// Codes 0 and 1: the printer answers again at the session opening's check.
bool PrintCheckpointSupervisor::HandleNoCommunication(CheckpointCall& call, const AlertPoll& poll) {
    if (poll.status.valid != 0 && call.checkpoint == Checkpoint::kConnectivityAtOpening) {
        call.result = 1;
        call.offlineSeen = false;
        PrintLogAction(call, u"(Automatic) action recover");
        return true;
    }
    return EndWithoutPrinterCommand(call, poll);
}

// Code 40: the printer's session is free again.
bool PrintCheckpointSupervisor::HandlePrinterBusy(CheckpointCall& call, const AlertPoll& poll) {
    if (poll.status.valid != 0 && poll.status.session == 0) {
        call.result = 1;
        PrintLogAction(call, u"(Automatic) action recover");
        return true;
    }
    return EndWithoutPrinterCommand(call, poll);
}

bool PrintCheckpointSupervisor::HandleRetryCancel(CheckpointCall& call, const AlertPoll& poll) {
    return ErrorPoll(call, poll, true);
}

bool PrintCheckpointSupervisor::HandleErrorCancel(CheckpointCall& call, const AlertPoll& poll) {
    return ErrorPoll(call, poll, false);
}

bool PrintCheckpointSupervisor::HandleCancel(CheckpointCall& call, const AlertPoll& poll) {
    if (WarningEnded(call, poll, true)) {
        return true;
    }
    if (call.PressedButton() == kCancelButton) {
        CancelByButton(call, false);
        return true;
    }
    return false;
}

bool PrintCheckpointSupervisor::HandleOkCancel(CheckpointCall& call, const AlertPoll& poll) {
    if (WarningEnded(call, poll, false)) {
        return true;
    }
    const int button = call.PressedButton();
    if (button == kOkButton || button == kRetryButton) {
        OkByButton(call, poll);
        return true;
    }
    if (button == kCancelButton) {
        CancelByButton(call, false);
        return true;
    }
    return false;
}

bool PrintCheckpointSupervisor::HandleOk(CheckpointCall& call, const AlertPoll& poll, int* autoOkCount) {
    if (WarningEnded(call, poll, false)) {
        return true;
    }
    if (call.PressedButton() == kOkButton) {
        OkByButton(call, poll);
        return true;
    }
    return EndsWithAutomaticOk(poll.code) && AutomaticOk(call, poll, autoOkCount);
}

// ---- the steps they share ----

// The job deleted or the user's Cancel, without a printer command (no communication, printer busy).
bool PrintCheckpointSupervisor::EndWithoutPrinterCommand(CheckpointCall& call, const AlertPoll& poll) {
    if (poll.deleting) {
        PrintLogAction(call, u"(Automatic) Cancel job because job in deleting state in spooler");
        call.result = 0;
        call.checkAgain = false;
        return true;
    }
    if (call.PressedButton() == kCancelButton) {
        call.result = 0;
        call.checkAgain = false;
        PrintLogAction(call, u"(Manual) Cancel job");
        utility::DeleteJob(call.printerName, call.jobId);
        return true;
    }
    return false;
}

// An error: it goes by itself, the job deleted, Cancel, or (withRetry) Retry.
bool PrintCheckpointSupervisor::ErrorPoll(CheckpointCall& call, const AlertPoll& poll, bool withRetry) {
    const bool mechanical = poll.code == 2;
    if (!poll.StillSet()) {
        ErrorCleared(call, poll);
        return true;
    }
    if (poll.deleting) {
        CancelDeletedJob(call, mechanical);
        return true;
    }
    TakePanelAnswer(call, poll);
    const int button = call.PressedButton();
    if (button == kCancelButton) {
        CancelByButton(call, mechanical);
        return true;
    }
    if (button == kRetryButton && withRetry) {
        RetryByButton(call, poll);
        return true;
    }
    return false;
}

// The error went by itself: the call checks again (at Se with the job-level lines too), without a retry.
void PrintCheckpointSupervisor::ErrorCleared(CheckpointCall& call, const AlertPoll& poll) {
    call.result = 0;
    if (call.AtSe()) {
        call.recoveryPending = true;
    }
    if (RecoveryRefreshesRibbon(poll.code)) {
        PrinterRefreshRibbonInfoCmd(call.request, poll.status);
    }
    SendAlertClear();
    PrintLogAction(call, u"(Automatic) without Retry job");
    RecoverPause();
}

void PrintCheckpointSupervisor::RetryByButton(CheckpointCall& call, const AlertPoll& poll) {
    call.result = 0;
    call.checkAgain = true;
    if (call.AtSe()) {
        call.recoveryPending = true;
    }
    if (RecoveryRefreshesRibbon(poll.code)) {
        PrinterRefreshRibbonInfoCmd(call.request, poll.status);
    }
    SendAlertClear();
    call.offlineSeen = call.offlineSeen || IsOffline();
    if (poll.code == 2 && !call.offlineSeen && PrinterMechanicalErrorCmd(call.request, call, false) == 0) {
        call.recoveryPending = false;
    }
    if (poll.code == 34) {
        call.recoveryPending = false;
    }
    PrintLogAction(call, u"(Manual) Retry  job");
    if (IsOffline()) {
        call.offlineSeen = true;
    } else if (!call.offlineSeen && PrinterRetryCmd(call.request) == 1) {
        call.recoveryPending = false;
    }
    RecoverPause();
}

// The start of the Cancel, OK/Cancel and OK handlings: the condition went (the job goes on; with
// retryAtCardEnd, at a card's end after an error, the printer's retry command goes) or the job is being deleted
// (stopped). Else the printer's panel answer is taken and false returned.
bool PrintCheckpointSupervisor::WarningEnded(CheckpointCall& call, const AlertPoll& poll, bool retryAtCardEnd) {
    if (!poll.StillSet()) {
        Recovered(call, poll);
        if (retryAtCardEnd && call.AtSe() && call.recoveryPending) {
            RetryAfterRecovery(call);
        }
        return true;
    }
    if (poll.deleting) {
        CancelDeletedJob(call, false);
        return true;
    }
    TakePanelAnswer(call, poll);
    return false;
}

// The condition went by itself: the job goes on.
void PrintCheckpointSupervisor::Recovered(CheckpointCall& call, const AlertPoll& poll) {
    call.result = 1;
    if (RecoveryRefreshesRibbon(poll.code)) {
        PrinterRefreshRibbonInfoCmd(call.request, poll.status);
    }
    PrintLogAction(call, u"(Automatic) action recover");
}

// At Se after an error that went: the job-level conditions are clear too, the printer goes on with the job.
void PrintCheckpointSupervisor::RetryAfterRecovery(CheckpointCall& call) {
    SendAlertClear();
    PrintLogAction(call, u"(Automatic) Retry  job");
    if (!call.offlineSeen && PrinterRetryCmd(call.request) == 1) {
        call.recoveryPending = false;
    }
}

// OK (or Retry for the OK/Cancel codes): the job goes on; codes 29, 36 and 38 are not raised again.
void PrintCheckpointSupervisor::OkByButton(CheckpointCall& call, const AlertPoll& poll) {
    call.result = 1;
    call.checkAgain = true;
    if (RecoveryRefreshesRibbon(poll.code)) {
        PrinterRefreshRibbonInfoCmd(call.request, poll.status);
    }
    PrintLogAction(call, u"(Manual) Ok");
    call.skip36 = call.skip36 || poll.code == 36;
    call.skip29 = call.skip29 || poll.code == 29;
    call.skip38 = call.skip38 || poll.code == 38;
}

// A soft warning without an answer: OK once its count of polls is reached.
bool PrintCheckpointSupervisor::AutomaticOk(CheckpointCall& call, const AlertPoll& poll, int* autoOkCount) {
    if (*autoOkCount != AutomaticOkLimit(poll.code)) {
        ++*autoOkCount;
        return false;
    }
    call.result = 1;
    if (RecoveryRefreshesRibbon(poll.code)) {
        PrinterRefreshRibbonInfoCmd(call.request, poll.status);
    }
    PrintLogAction(call, u"(Automatic) Ok");
    return true;
}

int32_t PrintCheckpointSupervisor::AutomaticOkLimit(int32_t code) const {
    AppParam param;
    if (parameters_ != nullptr) {
        param = parameters_->GetAppParam();
    }
    return code == 33 ? param.SMCVSPRL : code == 42 ? param.SMCVSPFNE : code == 45 ? param.SMCVSPLL : param.SMCVSPPS;
}

void PrintCheckpointSupervisor::CancelDeletedJob(CheckpointCall& call, bool mechanical) {
    call.result = 0;
    call.checkAgain = false;
    if (mechanical) {
        PrinterMechanicalErrorCmd(call.request, call, false);
    }
    PrintLogAction(call, u"(Automatic) Cancel job because job in deleting state in spooler");
    if (!call.offlineSeen) {
        PrinterCancelCmd(call.request);
    }
}

void PrintCheckpointSupervisor::CancelByButton(CheckpointCall& call, bool mechanical) {
    call.result = 0;
    call.checkAgain = false;
    if (mechanical && !call.offlineSeen) {
        PrinterMechanicalErrorCmd(call.request, call, false);
    }
    PrintLogAction(call, u"(Manual) Cancel job");
    utility::DeleteJob(call.printerName, call.jobId);
    if (IsOffline()) {
        call.offlineSeen = true;
        return;
    }
    if (!call.offlineSeen) {
        PrinterCancelCmd(call.request);
    }
}

// The printer's panel buttons (raw byte 18: 0x04 Cancel, 0x08 Retry, 0x10 OK) set the alert's button events.
void PrintCheckpointSupervisor::TakePanelAnswer(CheckpointCall& call, const AlertPoll& poll) {
    if (!poll.panel) {
        return;
    }
    const PanelAnswers answers = PanelAnswersOf(poll.code);
    if (answers.cancel && Bit(poll.status, 18, 0x04)) {
        call.SetButton(kCancelButton);
    }
    if (answers.retry && Bit(poll.status, 18, 0x08)) {
        call.SetButton(kRetryButton);
    }
    if (answers.ok && Bit(poll.status, 18, 0x10)) {
        call.SetButton(kOkButton);
    }
}

void PrintCheckpointSupervisor::RecoverPause() {
    CheckpointPause(MillisecondsOr(kRecoverPauseVariable, kRecoverPauseMs));
}

} // namespace quillon
