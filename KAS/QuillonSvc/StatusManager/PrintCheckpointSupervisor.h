#pragma once
// The print-checkpoint supervision of one supervised printer: at each checkpoint of a print job the
// language-monitor flow asks whether the job may go on. The call waits until the printer has taken the data
// sent so far, checks the status for the conditions that stop the job at that checkpoint, raises an alert
// with buttons for the user interfaces, waits for the condition to clear, for the user's answer (button
// events "Global\SMB1" to "Global\SMB4" + printer ID) or for an automatic decision, sends the recovery
// commands on its own link to the printer and writes every step to the print log.
//
// It runs on the client flows' threads beside the status manager (its host), whose status reading, job
// conditions and sends it uses. Locks: the command lock (own link) and the counter lock (persistence
// counters and raised flags) are its own; the counter lock is taken last, after any lock of the host.
#include "BidiCom/ComRequest.h"
#include "Logger/ILogger.h"
#include "StatusManager/PrintCodes.h"

#include "criticalsection/CriticalSection.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Event;
class Waitable;
} // namespace platform

namespace quillon {

class IAppParamManager;
class IBidiCom;
class IPrintCheckpointHost;
class IStatusNotifier;
class IStatusReaderManager;
class PrinterInstance;
class StatusNamedEvents;

class PrintCheckpointSupervisor {
public:
    // host, pollStop and named: the status manager's, not owned, outlive the supervisor. logger and
    // parameters may be null.
    PrintCheckpointSupervisor(IPrintCheckpointHost* host, ILogger* logger, IAppParamManager* parameters,
                              platform::Event* pollStop, const StatusNamedEvents* named);
    ~PrintCheckpointSupervisor();
    PrintCheckpointSupervisor(const PrintCheckpointSupervisor&) = delete;
    PrintCheckpointSupervisor& operator=(const PrintCheckpointSupervisor&) = delete;

    // Binds the supervisor to its printer and builds its own link. False when the link cannot be built.
    bool Initialize(PrinterInstance* printer, IStatusNotifier* notifier, IStatusReaderManager* reader);

    // One checkpoint call (see IStatusManager::CheckPrinterStatus). 1 the job goes on, 0 it is stopped.
    int32_t CheckPrinterStatus(ComRequest* request, const int32_t flags[9], uint32_t jobId);

    // Clears the persistence counters of the soft warnings (printer offline or supervision off). Thread-safe.
    void ResetPersistenceCounters();

private:
    struct CheckpointCall;
    struct AlertPoll;
    // ---- the phases of a checkpoint call (PrintCheckpointSupervisor.cpp) ----
    void BeginCall(CheckpointCall& call, ComRequest* request, const int32_t flags[9], uint32_t jobId);
    // The wait until the printer has taken the data sent so far; true when the checks follow.
    bool WaitForJobData(CheckpointCall& call, uint32_t pauseMs);
    enum class JobDataStep { kTaken, kWaiting, kEnded };
    JobDataStep ReadJobDataStep(CheckpointCall& call, const std::u16string& tag);
    // One pass of the check loop: the print code of the status and, for a code, its alert and its wait.
    void CheckOnce(CheckpointCall& call, uint32_t alertPauseMs);
    // The code of the status (-1 none), the raised flags and the persistence counters (counter lock inside).
    int32_t ChooseCode(const CheckpointCall& call, const PrinterStatus& status);
    void UpdatePersistenceCounters(const PrinterStatus& status, bool automaticRibbon);
    void CreateButtons(CheckpointCall& call);
    void AlertNotDelivered(CheckpointCall& call, uint32_t alertPauseMs);
    void RunAlert(CheckpointCall& call, int32_t code, PrinterStatus& status, uint32_t alertPauseMs);
    void WaitForAnswer(CheckpointCall& call, int32_t code, PrinterStatus& status, uint32_t alertPauseMs);
    void KeepPrinterAwake(const CheckpointCall& call, int* polls);

    // ---- the alert wait by handling (PrintCheckpointAlerts.cpp) ----
    // One pass of the alert wait; the code's handling decides. True when the wait ends.
    bool HandleAlertPoll(CheckpointCall& call, int32_t code, const PrinterStatus& status, int* autoOkCount);
    bool HandleNoCommunication(CheckpointCall& call, const AlertPoll& poll);
    bool HandlePrinterBusy(CheckpointCall& call, const AlertPoll& poll);
    bool HandleRetryCancel(CheckpointCall& call, const AlertPoll& poll);
    bool HandleErrorCancel(CheckpointCall& call, const AlertPoll& poll);
    bool HandleCancel(CheckpointCall& call, const AlertPoll& poll);
    bool HandleOkCancel(CheckpointCall& call, const AlertPoll& poll);
    bool HandleOk(CheckpointCall& call, const AlertPoll& poll, int* autoOkCount);
    // The steps the handlings share.
    bool EndWithoutPrinterCommand(CheckpointCall& call, const AlertPoll& poll);
    bool ErrorPoll(CheckpointCall& call, const AlertPoll& poll, bool withRetry);
    void ErrorCleared(CheckpointCall& call, const AlertPoll& poll);
    void RetryByButton(CheckpointCall& call, const AlertPoll& poll);
    bool WarningEnded(CheckpointCall& call, const AlertPoll& poll, bool retryAtCardEnd);
    void Recovered(CheckpointCall& call, const AlertPoll& poll);
    void RetryAfterRecovery(CheckpointCall& call);
    void OkByButton(CheckpointCall& call, const AlertPoll& poll);
    bool AutomaticOk(CheckpointCall& call, const AlertPoll& poll, int* autoOkCount);
    int32_t AutomaticOkLimit(int32_t code) const;
    void CancelDeletedJob(CheckpointCall& call, bool mechanical);
    void CancelByButton(CheckpointCall& call, bool mechanical);
    void TakePanelAnswer(CheckpointCall& call, const AlertPoll& poll);
    void RecoverPause();

    // ---- records, printer commands, print log ----
    int32_t SendJobAlert(int32_t code);
    void SendAlertClear();
    // The print-checkpoint printer commands on the own link (command lock held inside).
    // A copy of the caller's request that also stops on the poll-stop event; `stops` keeps the events alive.
    ComRequest OwnLinkRequest(const ComRequest* request, std::vector<platform::Waitable*>* stops) const;
    int32_t PrinterCommand(ComRequest* request, const std::string& command, uint32_t timeoutMs, std::string* reply);
    int32_t PrinterAvoidSleepModeCmd(ComRequest* request);
    int32_t PrinterCancelCmd(ComRequest* request);
    int32_t PrinterRetryCmd(ComRequest* request);
    int32_t PrinterMechanicalErrorCmd(ComRequest* request, const CheckpointCall& call, bool logOnly);
    void PrinterRefreshRibbonInfoCmd(ComRequest* request, const PrinterStatus& status);
    void PrintLogLine(const CheckpointCall& call, const std::u16string& text);
    void PrintLogAction(const CheckpointCall& call, const char16_t* action);
    // Sleeps ms, ending early when the poll-stop event or "Local\SUPENABLED" is signalled. False then.
    bool CheckpointPause(uint32_t ms);
    bool CheckpointStopped() const;
    bool IsOffline() const;
    std::u16string MessageText(int32_t messageId);
    void Log(const char16_t* level, const std::u16string& action, const char16_t* method) const;

    IPrintCheckpointHost* host_;
    ILogger* logger_;
    IAppParamManager* parameters_;
    platform::Event* pollStop_;
    const StatusNamedEvents* named_;
    PrinterInstance* printer_ = nullptr;
    IStatusNotifier* notifier_ = nullptr;
    IStatusReaderManager* reader_ = nullptr;
    std::unique_ptr<IBidiCom> ownLink_;
    std::array<int32_t, 10> persistenceCounters_{};
    std::array<bool, 10> raisedFlags_{};
    criticalsection::CriticalSection commandLock_;
    criticalsection::CriticalSection counterLock_;
};

} // namespace quillon
