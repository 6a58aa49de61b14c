/*
 * Holds a print job at a checkpoint until the printer's status lets it go on, and answers 1 to go
 * on or 0 to stop. CheckPrinterStatus first waits for the printer to take the job's data, then
 * repeats CheckOnce, which reads the status, chooses a print code, sends its alert and polls until
 * the alert's handling ends the wait. One CheckpointCall carries the result, the button events and
 * the recovery marks through these steps. Printer commands use a separate link under commandLock_,
 * and the persistence counters live on between calls under counterLock_. Initialize must have
 * succeeded before the first check.
 */
#include "StatusManager/PrintCheckpointCall.h"

#include "AppParam/IAppParamManager.h"
#include "ComSession/FactoryBidiComManager.h"
#include "BidiCom/IBidiCom.h"
#include "BidiCom/PrinterCommand.h"
#include "Logger/ILogger.h"
#include "Logger/LogLevel.h"
#include "Logger/PrintLog.h"
#include "centrepipes/NotificationRecords.h"
#include "Printer/PrinterInstance.h"
#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/PrinterInfoServices.h"
#include "PrinterInfo/AutomaticRibbonMode.h"
#include "StatusManager/IPrintCheckpointHost.h"
#include "StatusManager/IStatusNotifier.h"
#include "StatusManager/StatusNamedEvents.h"
#include "StatusManager/PrintCodes.h"
#include "BidiCom/IStatusReaderManager.h"
#include "Utility/DataMap.h"
#include "Utility/ModuleDirectory.h"
#include "Utility/RawStatusText.h"
#include "Utility/SpoolerUtility.h"
#include "Utility/TextUtility.h"

#include "criticalsection/AutoCriticalSection.h"
#include "platform/Event.h"
#include "platform/Path.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <cstring>

namespace quillon {

namespace {

constexpr const char16_t* kCheckMethod = u"quillon::StatusManager::CheckPrinterStatus";
// Filled with printer, job name, job ID, machine, user and text. The head puts no '>' after the
// text, so each text brings its own.
constexpr const char16_t* kPrintLogHead = u"Spooler Duvo Checkpoint            Info   >%s>%s>%d>%s>%s>%s";
constexpr uint32_t kAlertClearPauseMs = 100;
constexpr uint32_t kAvoidSleepTimeoutMs = 1000;
constexpr uint32_t kCancelTimeoutMs = 30000;
// Five minutes, during which PrinterCommand holds commandLock_: another command or ribbon refresh
// waits that long in the worst case.
constexpr uint32_t kRetryTimeoutMs = 300000;
constexpr uint32_t kErrorCodeTimeoutMs = 1000;
constexpr uint32_t kRibbonRefreshTimeoutMs = 2000;
// The poll of the alert wait that sends the printer's keep-awake command (every ninth, about 4.5 s).
constexpr int kAvoidSleepPoll = 8;

bool Bit(const PrinterStatus& status, int index, uint8_t mask) {
    return (status.rawStatus[index] & mask) != 0;
}

} // namespace

// Only stores the pointers. logger and parameters may be null, as their uses check for it; host,
// pollStop and named are used unchecked and must outlive this object.
PrintCheckpointSupervisor::PrintCheckpointSupervisor(IPrintCheckpointHost* host, ILogger* logger,
                                                     IAppParamManager* parameters, platform::Event* pollStop,
                                                     const StatusNamedEvents* named)
    : host_(host), logger_(logger), parameters_(parameters), pollStop_(pollStop), named_(named) {}

PrintCheckpointSupervisor::~PrintCheckpointSupervisor() = default;

bool PrintCheckpointSupervisor::Initialize(PrinterInstance* printer, IStatusNotifier* notifier,
                                           IStatusReaderManager* reader) {
    // The link is built first, so a failure leaves printer_, notifier_ and reader_ as they were.
    ownLink_ = FactoryBidiComManager::Build(kBidiComLowLayer, printer, logger_);
    if (!ownLink_) {
        return false;
    }
    printer_ = printer;
    notifier_ = notifier;
    reader_ = reader;
    return true;
}

// Starts the card counts again. raisedFlags_ is left alone because CheckPrinterStatus clears it in
// each call that gets past its data wait.
void PrintCheckpointSupervisor::ResetPersistenceCounters() {
    criticalsection::AutoCriticalSection guard(&counterLock_);
    persistenceCounters_.fill(0);
}

// ---- helpers ----

void PrintCheckpointSupervisor::Log(const char16_t* level, const std::u16string& action, const char16_t* method) const {
    if (logger_ == nullptr || !logger_->IsEnabled()) {
        return;
    }
    const char16_t* name = printer_ != nullptr ? printer_->GetName().c_str() : u"";
    logger_->Log(u"[%s] [StatusManager] %s [Printer instance: \"%s\"] {%s}", level, action.c_str(), name, method);
}

// Reads the event as it is now, which can change between two calls. That is why callers gather it
// into call.offlineSeen, which remembers an offline spell that has already passed.
bool PrintCheckpointSupervisor::IsOffline() const {
    return named_->IsSignalled(StatusNamedEvents::kOffline);
}

// A signalled kSupEnabled event ends the checkpoint just as the poll-stop event does.
bool PrintCheckpointSupervisor::CheckpointStopped() const {
    return pollStop_->IsSignalled() || named_->IsSignalled(StatusNamedEvents::kSupEnabled);
}

// True only when the whole time passed; false means that a stop event (or a failed wait) cut it
// short. Callers that ignore the answer test CheckpointStopped afterwards or in their loop.
bool PrintCheckpointSupervisor::CheckpointPause(uint32_t ms) {
    std::vector<platform::Waitable*> stops{pollStop_};
    if (platform::Event* supEnabled = named_->Get(StatusNamedEvents::kSupEnabled)) {
        stops.push_back(supEnabled);
    }
    return platform::WaitForAny(stops, ms) == platform::kWaitTimeout;
}

void PrintCheckpointSupervisor::PrintLogLine(const CheckpointCall& call, const std::u16string& text) {
    utility::WritePrintLog(kPrintLogHead, call.printerName, call.jobName, static_cast<int32_t>(call.jobId),
                           call.machineName, call.userName, text);
}

void PrintCheckpointSupervisor::PrintLogAction(const CheckpointCall& call, const char16_t* action) {
    PrintLogLine(call, std::u16string(u"Notification action: ") + action + u">");
}

// Reads the message file anew for each alert, from a path relative to the module's directory. A
// file that cannot be loaded gives an empty text, and the alert is still logged and handled.
std::u16string PrintCheckpointSupervisor::MessageText(int32_t messageId) {
    const std::u16string relative =
        parameters_ != nullptr ? parameters_->GetAppParam().EnMessagePath : std::u16string();
    const std::string path = platform::NormalizePath(utility::ToNarrowString(utility::GetModuleDirectory()) + "/" +
                                                     utility::ToNarrowString(relative));
    utility::DataMap messages;
    if (!utility::LoadDataMap(&messages, utility::ToWideString(path))) {
        return std::u16string();
    }
    return utility::GetDataMapValue(messages, messageId);
}

// ---- records ----

int32_t PrintCheckpointSupervisor::SendJobAlert(int32_t code) {
    // The row's eleven numbers fill values 0 to 10 and the driver type goes into value 11. The
    // answer is passed on as it comes: CheckOnce takes only 1 as delivered, while WaitForAnswer
    // only asks whether it is -1.
    const std::array<int32_t, 11> row = AlertRow(code);
    centrepipes::PMNotification record;
    record.actionId = 2;
    record.printerName = printer_->GetShortName().substr(0, 50);
    record.printerID = printer_->GetPrinterId().substr(0, 255);
    for (size_t i = 0; i < row.size(); ++i) {
        record.values[i] = row[i];
    }
    record.values[11] = printer_->GetDriverType();
    return host_->SendBounded(centrepipes::kClientKindPrinterMessages, record.Encode());
}

void PrintCheckpointSupervisor::SendAlertClear() {
    centrepipes::PMNotification record;
    record.actionId = 3;
    record.printerID = printer_->GetPrinterId().substr(0, 255);
    const std::vector<uint8_t> bytes = record.Encode();
    // Only -1 is tried again; any other answer, such as 0 when no client took the record, ends the
    // loop. Of the stop events only pollStop_ breaks it off, so this can outlast a signalled
    // kSupEnabled.
    while (host_->SendBounded(centrepipes::kClientKindPrinterMessages, bytes) == -1 && !pollStop_->IsSignalled()) {
        platform::WaitForOne(pollStop_, kAlertClearPauseMs);
    }
}

// ---- printer commands on the own link ----

ComRequest PrintCheckpointSupervisor::OwnLinkRequest(const ComRequest* request,
                                                     std::vector<platform::Waitable*>* stops) const {
    // The returned request points into the caller's vector, so that vector must live as long as
    // the request and must not grow after this call. A null request adds no events of its own and
    // gives a fresh request that stops on pollStop_ alone.
    for (int32_t i = 0; request != nullptr && i < request->stopEventCount; ++i) {
        stops->push_back(request->stopEvents[i]);
    }
    stops->push_back(pollStop_);
    ComRequest local = request != nullptr ? *request : ComRequest(logger_);
    local.stopEvents = stops->data();
    local.stopEventCount = static_cast<int32_t>(stops->size());
    return local;
}

int32_t PrintCheckpointSupervisor::PrinterCommand(ComRequest* request, const std::string& command, uint32_t timeoutMs,
                                                  std::string* reply) {
    static const char16_t* kMethod = u"quillon::StatusManager::PrinterCommand";
    // Cleared before anything can fail, so an empty reply tells the caller that nothing was read.
    reply->clear();
    // Held from opening to the restored timeout, so that two commands cannot mix their writes,
    // replies or timeouts on the one link.
    criticalsection::AutoCriticalSection guard(&commandLock_);
    if (!ownLink_) {
        return 0;
    }
    // The caller's stop events, and the poll-stop event so that a printer going away ends the command.
    std::vector<platform::Waitable*> stops;
    ComRequest local = OwnLinkRequest(request, &stops);
    const std::u16string step = u"[" + utility::ToWideString(command) + u"]";
    if (ownLink_->Open(&local) == 0) {
        Log(kLevelInfo, step + u" [OPEN] [fail]", kMethod);
        return 0;
    }
    // The early returns all lie above this line; from here every path reaches the restoring call
    // at the end.
    const uint32_t kept = ownLink_->GetTimeout();
    ownLink_->SetTimeout(timeoutMs);
    int32_t passed = 0;
    uint8_t buffer[kCommandBufferSize] = {};
    const size_t length = FormatCommand(command, buffer);
    if (length == 0 || ownLink_->Write(&local, buffer, static_cast<uint32_t>(length)) == 0) {
        Log(kLevelInfo, step + u" [WRITE] [fail]", kMethod);
    } else {
        uint8_t answer[kReplyBufferSize];
        std::memset(answer, 0, sizeof(answer));
        uint32_t read = 0;
        PrinterStatus status(logger_);
        if (ownLink_->ReadWithStatus(&local, answer, sizeof(answer), &read, &status) == 0) {
            Log(kLevelInfo, step + u" [READ] [fail]", kMethod);
        } else {
            // The reply carries a fresh printer status, which is handed on even when the command
            // itself is refused.
            if (reader_ != nullptr) {
                reader_->SetPrinterStatus(status);
            }
            // Leaves out the last byte when the buffer is full, and strnlen stops at the first
            // zero byte, so the answer needs no terminator: 'O', 'K', 0, 0 with read 4 becomes
            // "OK".
            const size_t size = read < sizeof(answer) ? read : sizeof(answer) - 1;
            reply->assign(reinterpret_cast<const char*>(answer), strnlen(reinterpret_cast<const char*>(answer), size));
            // Any text but exactly "OK" returns 0 and still reaches the caller through reply.
            // PrinterMechanicalErrorCmd depends on this, as the reply it looks for is not "OK".
            passed = *reply == "OK" ? 1 : 0;
            Log(kLevelInfo, step + u" [READ] [" + utility::ToWideString(*reply) + u"]", kMethod);
        }
    }
    ownLink_->SetTimeout(kept);
    Log(kLevelInfo, step + (passed != 0 ? u" [pass]" : u" [fail]"), kMethod);
    return passed;
}

int32_t PrintCheckpointSupervisor::PrinterAvoidSleepModeCmd(ComRequest* request) {
    std::string reply;
    return PrinterCommand(request, "Rok", kAvoidSleepTimeoutMs, &reply);
}

int32_t PrintCheckpointSupervisor::PrinterCancelCmd(ComRequest* request) {
    std::string reply;
    return PrinterCommand(request, "Scs", kCancelTimeoutMs, &reply);
}

// RetryByButton and RetryAfterRecovery drop recoveryPending only on a 1 from here; after a failed
// retry it stays as it was.
int32_t PrintCheckpointSupervisor::PrinterRetryCmd(ComRequest* request) {
    std::string reply;
    return PrinterCommand(request, "Sls", kRetryTimeoutMs, &reply);
}

// Returns 0 only for the reply "4201 ", trailing blank included, and 1 for everything else, an
// empty reply too. RetryByButton takes the 0 as leave to drop recoveryPending.
int32_t PrintCheckpointSupervisor::PrinterMechanicalErrorCmd(ComRequest* request, const CheckpointCall& call,
                                                             bool logOnly) {
    int32_t result = 1;
    std::string reply;
    PrinterCommand(request, "Rec", kErrorCodeTimeoutMs, &reply);
    if (reply == "4201 ") {
        result = 0;
    }
    // With logOnly the code is read and logged but not reset, so it is still there when the user
    // answers the alert. An empty reply, "OK" and "Time out" are not error codes and are not
    // logged.
    if (logOnly) {
        if (!reply.empty() && reply != "OK" && reply != "Time out") {
            PrintLogLine(call, u"Notification info: mechanical error code '" + utility::ToWideString(reply) + u"'>");
        }
        return result;
    }
    // Resets the printer's error code whatever it was; the status of its reply reaches the status reader.
    std::string resetReply;
    PrinterCommand(request, "Pec;0", kErrorCodeTimeoutMs, &resetReply);
    return result;
}

void PrintCheckpointSupervisor::PrinterRefreshRibbonInfoCmd(ComRequest* request, const PrinterStatus& status) {
    static const char16_t* kMethod = u"quillon::StatusManager::PrinterRefreshRibbonInfoCmd";
    criticalsection::AutoCriticalSection guard(&commandLock_);
    if (!ownLink_) {
        return;
    }
    std::vector<platform::Waitable*> stops;
    ComRequest local = OwnLinkRequest(request, &stops);
    if (ownLink_->Open(&local) == 0) {
        Log(kLevelInfo, u"[PrinterRefreshRibbonInfoCmd] [OPEN] [fail]", kMethod);
        return;
    }
    // Handed to the changed-ribbon refresh and asked once before the plain one, so that a stop or
    // an offline printer can end the work early.
    auto mayGoOn = [this]() {
        return !pollStop_->IsSignalled() && !named_->IsSignalled(StatusNamedEvents::kSupEnabled) && !IsOffline();
    };
    const uint32_t kept = ownLink_->GetTimeout();
    ownLink_->SetTimeout(kRibbonRefreshTimeoutMs);
    utility::IPrinterDataPublisher* publisher = utility::ServicePrinterDataPublisher();
    // Works from the status the caller passed, the one its alert poll has just read, and does
    // nothing but open the link when that status is not valid.
    if (status.valid != 0) {
        if (Bit(status, 6, 0x02)) {
            RibbonSelectionLog log;
            log.write = [this](const std::u16string& text) { Log(kLevelInfo, text, kMethod); };
            log.selecting = u"[PrinterRefreshRibbonInfoCmd] [RibbonAutomaticSelection]";
            log.forcingFailed = u"[PrinterRefreshRibbonInfoCmd] [RibbonAutomaticSelection] [forced] [fail]";
            RefreshChangedRibbon(logger_, printer_, ownLink_.get(), &local,
                                 !Bit(status, 5, 0x10) && !Bit(status, 11, 0x01), true, mayGoOn, log);
        } else if (!Bit(status, 5, 0x10) && mayGoOn()) {
            utility::GetRibbonInfo(logger_, printer_, ownLink_.get(), &local, -1, 1, 1, publisher);
        }
    }
    ownLink_->SetTimeout(kept);
}

// ---- the checkpoint call, phase by phase ----

int32_t PrintCheckpointSupervisor::CheckPrinterStatus(ComRequest* request, const int32_t flags[9], uint32_t jobId) {
    if (printer_ == nullptr) {
        return 0;
    }
    // Lives on this stack for one call only, so the skip marks set by an OK are forgotten at the
    // next checkpoint.
    CheckpointCall call;
    BeginCall(call, request, flags, jobId);
    if (call.JobDeleting()) {
        PrintLogLine(call, u"Job in deleting state in spooler>");
        return 0;
    }
    AppParam param;
    if (parameters_ != nullptr) {
        param = parameters_->GetAppParam();
    }
    // A negative setting becomes 0 before the cast: -1 would otherwise turn into 4294967295, which
    // is the endless wait.
    const uint32_t dataPauseMs = static_cast<uint32_t>(param.SMTVPCPSS > 0 ? param.SMTVPCPSS : 0);
    const uint32_t alertPauseMs = static_cast<uint32_t>(param.SMTVPCPSE > 0 ? param.SMTVPCPSE : 0);
    const bool withChecks = WaitForJobData(call, dataPauseMs);
    {
        // The raised marks belong to one call, so a persistent code already raised at an earlier
        // checkpoint starts unmarked here.
        criticalsection::AutoCriticalSection guard(&counterLock_);
        raisedFlags_.fill(false);
    }
    if (!withChecks) {
        return call.result;
    }
    call.checkAgain = true;
    // A handling that ends with result 1 does not end the call. Example: a warning goes by itself,
    // Recovered sets 1 and leaves checkAgain true; the next pass sets the result back to 0, finds
    // no code, and only then returns 1. The user's Cancel clears checkAgain and returns 0
    // directly.
    while (call.checkAgain && !CheckpointStopped()) {
        CheckOnce(call, alertPauseMs);
    }
    return call.result;
}

void PrintCheckpointSupervisor::BeginCall(CheckpointCall& call, ComRequest* request, const int32_t flags[9],
                                          uint32_t jobId) {
    call.request = request;
    call.checkpoint = CheckpointOfFlags(flags);
    call.jobId = jobId;
    call.printerName = printer_->GetName();
    // Needs the printer name set above. JobDeleting uses the name and the job ID too, so this
    // method must run before the first question about the job.
    utility::GetJobInfo(&call.machineName, &call.userName, &call.jobName, call.printerName, jobId);
}

// The printer must have taken all the data sent so far (raw byte 7 bit 0x04) before its status says anything
// about this checkpoint; EndDoc and End go on then without checks. The connectivity and not-busy checks do not
// wait.
bool PrintCheckpointSupervisor::WaitForJobData(CheckpointCall& call, uint32_t pauseMs) {
    if (IsConnectivityCheck(call.checkpoint) || call.checkpoint == Checkpoint::kNotBusy) {
        return true;
    }
    const std::u16string tag = CheckpointTag(call.checkpoint);
    const bool endOfJob = call.checkpoint == Checkpoint::kEndDoc || call.checkpoint == Checkpoint::kEnd;
    Log(kLevelDebug, u"[CheckPrinterStatus] [Wait that printer has gotten all the data from LM] [Begin " + tag + u"]",
        kCheckMethod);
    // Stays false on every way out but one, the data taken at a checkpoint that is not the job's
    // end. The caller then returns call.result as it stands, which is still 0 after a stop event.
    bool withChecks = false;
    while (!CheckpointStopped()) {
        const JobDataStep step = ReadJobDataStep(call, tag);
        if (step == JobDataStep::kTaken) {
            if (endOfJob) {
                call.result = 1;
            } else {
                withChecks = true;
            }
            break;
        }
        if (step == JobDataStep::kEnded || !CheckpointPause(pauseMs)) {
            break;
        }
    }
    Log(kLevelDebug, u"[CheckPrinterStatus] [End " + tag + u"]", kCheckMethod);
    return withChecks;
}

// One reading of the data wait. Ended: the job is being deleted (result 0) or the printer does not answer
// (result 1).
PrintCheckpointSupervisor::JobDataStep PrintCheckpointSupervisor::ReadJobDataStep(CheckpointCall& call,
                                                                                  const std::u16string& tag) {
    PrinterStatus status(logger_);
    host_->GetStatus(call.request, &status, 1, 1);
    Log(kLevelDebug, u"[CheckPrinterStatus] [Read Status " + tag + u"]", kCheckMethod);
    const bool deleting = call.JobDeleting();
    if (status.valid == 0 || deleting) {
        // Deletion is looked at first: a job being deleted on a silent printer stops with 0
        // instead of going on with 1.
        if (deleting) {
            PrintLogLine(call, u"Job in deleting state in spooler>");
            call.result = 0;
        } else {
            call.result = 1;
            PrintLogLine(call, u"No communication with printer>");
        }
        return JobDataStep::kEnded;
    }
    if (Bit(status, 7, 0x04)) {
        Log(kLevelDebug, u"[CheckPrinterStatus] [Found syncro " + tag + u"]", kCheckMethod);
        return JobDataStep::kTaken;
    }
    Log(kLevelDebug, u"[CheckPrinterStatus] [Loop wait syncro " + tag + u"]", kCheckMethod);
    return JobDataStep::kWaiting;
}

void PrintCheckpointSupervisor::CheckOnce(CheckpointCall& call, uint32_t alertPauseMs) {
    // An earlier pass may have left a 1 that must not survive a new alert.
    call.result = 0;
    PrinterStatus status(logger_);
    host_->GetStatus(call.request, &status, 1, 1);
    call.offlineSeen = call.offlineSeen || IsOffline();
    const int32_t code = ChooseCode(call, status);
    // A negative code means that the status holds nothing to raise at this checkpoint.
    if (code < 0) {
        call.checkAgain = false;
        call.result = 1;
        return;
    }
    // The events must exist before the alert goes out, or a quick press in a client would find
    // nothing to set.
    CreateButtons(call);
    if (SendJobAlert(code) != 1) {
        AlertNotDelivered(call, alertPauseMs);
    } else {
        RunAlert(call, code, status, alertPauseMs);
    }
    // Closed after every pass; the next alert creates its own.
    for (auto& button : call.buttons) {
        button.reset();
    }
}

int32_t PrintCheckpointSupervisor::ChooseCode(const CheckpointCall& call, const PrinterStatus& status) {
    // Both are asked before the lock is taken, so counterLock_ covers only the choice and the
    // counters.
    const bool automatic = utility::IsRibbonAutomaticMode(printer_) != 0;
    const bool asleep = host_->IsAsleep();
    criticalsection::AutoCriticalSection counterGuard(&counterLock_);
    PrintCodeContext context;
    context.sleep = asleep;
    context.recoveryPending = call.recoveryPending;
    context.automaticRibbon = automatic;
    context.skip36 = call.skip36;
    context.skip29 = call.skip29;
    context.skip38 = call.skip38;
    context.counters = persistenceCounters_;
    context.raised = raisedFlags_;
    const int32_t code = ChoosePrintCode(status, call.checkpoint, context);
    // Codes without a persistence counter have a negative index and are not marked.
    const int raisedIndex = PersistentIndex(code);
    if (raisedIndex >= 0) {
        raisedFlags_[raisedIndex] = true;
    }
    // Counted after the choice, so this pass decides on the counts left by earlier cards. Only an
    // Se without a pending recovery counts, which keeps passes repeated after an error from
    // counting the same card again.
    if (call.ErrorsOnly() && status.valid != 0) {
        UpdatePersistenceCounters(status, automatic);
    }
    return code;
}

// Counter lock held. A set bit counts one more card (wrapping to 0), a clear bit starts the count again.
void PrintCheckpointSupervisor::UpdatePersistenceCounters(const PrinterStatus& status, bool automaticRibbon) {
    for (int i = 0; i < 10; ++i) {
        if (PersistentBitSet(i, status, automaticRibbon)) {
            // The limit itself is still reached: with a wrap of 3 the count runs 0, 1, 2, 3 and
            // then 0.
            persistenceCounters_[i] = persistenceCounters_[i] >= PersistentWrap(i) ? 0 : persistenceCounters_[i] + 1;
        } else {
            persistenceCounters_[i] = 0;
            // A condition that went and comes back may be raised again within the same call.
            raisedFlags_[i] = false;
        }
    }
}

// The four button events of this alert, none set whatever an earlier press left in them.
void PrintCheckpointSupervisor::CreateButtons(CheckpointCall& call) {
    const std::string id = utility::ToNarrowString(printer_->GetPrinterId());
    for (int i = 0; i < kButtonCount; ++i) {
        // Button i has the number i + 1, so index 1 is "Global\SMB2" plus the printer ID, the
        // Cancel button. An event that cannot be created stays null, and PressedButton and
        // SetButton pass over it.
        call.buttons[i] = platform::Event::Create("Global\\SMB" + std::to_string(i + 1) + id, true, false);
        if (call.buttons[i]) {
            call.buttons[i]->Reset();
        }
    }
}

// No client took the alert: the job stops when it is being deleted, goes on when the supervision stops, else
// the status is checked again after a pause.
void PrintCheckpointSupervisor::AlertNotDelivered(CheckpointCall& call, uint32_t alertPauseMs) {
    // Asked once, so that the result and the log line agree. When the job is deleted and the
    // supervision stops together, deletion wins with 0.
    const bool deleting = call.JobDeleting();
    if (deleting || CheckpointStopped()) {
        call.checkAgain = false;
        call.result = deleting ? 0 : 1;
        if (deleting) {
            PrintLogLine(call, u"Job in deleting state in spooler>");
        }
    } else {
        // checkAgain stays true, so the job is held here and the alert is offered again on the
        // next pass if its condition is still there.
        CheckpointPause(alertPauseMs);
    }
}

// A delivered alert: logged, held as a job condition (except at the connectivity checks and at an Se that
// checks errors only) until its wait ends, then withdrawn.
void PrintCheckpointSupervisor::RunAlert(CheckpointCall& call, int32_t code, PrinterStatus& status,
                                         uint32_t alertPauseMs) {
    PrintLogLine(call, u"Notification sent: " + MessageText(PrintCodeMessageId(code)) + u">" +
                           utility::FormatRawStatus(status.rawStatus));
    if (code == 2) {
        PrinterMechanicalErrorCmd(call.request, call, true);
    }
    // Fixed before the wait because the handlers change recoveryPending, on which ErrorsOnly
    // depends. At an errors-only Se, ErrorCleared sets it to true; asked again afterwards, the
    // test would clear job conditions that this alert never set.
    const bool jobLevel = !IsConnectivityCheck(call.checkpoint) && !call.ErrorsOnly();
    if (jobLevel) {
        host_->SetJobCondition(code, true);
    }
    WaitForAnswer(call, code, status, alertPauseMs);
    // Needed for every way the wait ends. Some handlers have already sent a clear, as they go on
    // to a pause or a long retry command during which the alert should be gone.
    SendAlertClear();
    if (jobLevel) {
        host_->ClearJobConditions();
    }
}

void PrintCheckpointSupervisor::WaitForAnswer(CheckpointCall& call, int32_t code, PrinterStatus& status,
                                              uint32_t alertPauseMs) {
    // The no-communication alert exists because the status is not valid, so an invalid status must
    // not end its wait.
    const bool needsAnswer = AlertHandlingOf(code) != AlertHandling::kNoCommunication;
    // Counts over the polls of this one alert. With an automatic OK limit of 3, three polls raise
    // the count to 3 and the fourth gives the OK.
    int autoOkCount = 0;
    int polls = 0;
    for (;;) {
        // The answer can be ignored, as a stop is tested just below.
        CheckpointPause(alertPauseMs);
        call.offlineSeen = call.offlineSeen || IsOffline();
        if (CheckpointStopped()) {
            // A stopped supervision lets the job go on instead of holding it.
            call.checkAgain = false;
            call.result = 1;
            return;
        }
        host_->GetStatus(call.request, &status, 1, 1);
        // Asked on both sides of the status read, which may take long enough for the printer to go
        // offline meanwhile.
        call.offlineSeen = call.offlineSeen || IsOffline();
        if (needsAnswer && status.valid == 0) {
            // The next pass of the check loop raises the no-communication code.
            PrintLogAction(call, u"No communication with Printer");
            call.result = 1;
            return;
        }
        KeepPrinterAwake(call, &polls);
        // True means that the handler has set the result and, where the call must end, cleared
        // checkAgain.
        if (HandleAlertPoll(call, code, status, &autoOkCount)) {
            return;
        }
        // A client that connected during the wait has not seen the alert, so it is sent again. The
        // mark is kept when the answer is -1, and the next poll tries once more.
        if (notifier_->IsNewClientForStatus() && SendJobAlert(code) != -1) {
            notifier_->ResetNewClientForStatus();
        }
    }
}

// Every ninth poll of the alert wait (about 4.5 s) keeps the printer out of its sleep mode.
void PrintCheckpointSupervisor::KeepPrinterAwake(const CheckpointCall& call, int* polls) {
    // Eight polls raise the count from 0 to 8 and the ninth sends. Once offlineSeen is set the
    // count runs past 8 and no command goes for the rest of this wait.
    if (*polls == kAvoidSleepPoll && !call.offlineSeen) {
        PrinterAvoidSleepModeCmd(call.request);
        *polls = 0;
    } else {
        ++*polls;
    }
}

} // namespace quillon
