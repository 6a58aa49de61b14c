/*
 * Serves one request of a print job per pipe connection: reads one fixed-size record, runs the
 * open, checkpoint or close step it names, and writes the record back with the result before
 * ending the connection. ThreadProcessing picks the step; each step builds a ComRequest with the
 * events that cut printer work short, asks the status manager through Check and reads the printer
 * over the shared link. The session travels in the record: opening puts it there, and later steps
 * take it from the record they receive. Without supervision the steps answer 1, so the job goes on
 * unchecked.
 */
#include "ExtCom/LMComFlowSupervisor.h"

#include "BidiCom/IBidiCom.h"
#include "ExtCom/FlowSupport.h"
#include "Logger/LogLevel.h"
#include "Logger/PrintLog.h"
#include "PipeListener/IPipeListener.h"
#include "Printer/PrinterInstance.h"
#include "PrinterInfo/CommandExchange.h"
#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/PrinterInfoServices.h"
#include "PrinterInfo/AutomaticRibbonMode.h"
#include "StatusManager/IStatusManager.h"
#include "Utility/SpoolerUtility.h"

#include "platform/Event.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"
#include "printerstatus/PrinterStatus.h"

#include <vector>

namespace quillon {

namespace {

constexpr const char16_t* kProcessing = u"quillon::LMComFlowSupervisor::ThreadProcessing";
// Time-out lent to the shared link while ribbon and cleaning data are read; TimeoutScope puts the
// former one back.
constexpr uint32_t kReaderTimeoutMs = 2000;
// With pauses of 100 ms, 40 rounds make about 4 seconds of waiting, both for the initialisation
// and for the first series of session attempts; the time of the attempts themselves comes on top.
constexpr int kInitialisationWaits = 40;
constexpr int kSessionATries = 40;
constexpr uint32_t kPauseMs = 100;

using flow::IsSignalled;
using flow::TimeoutScope;

// Every format takes the five values PrintLog passes, in this order: printer name, document, job
// number (%d), machine, user. A format with other fields would not match its arguments.
struct PrintLogLines {
    const char16_t* request;
    const char16_t* pass;
    const char16_t* failed; // null: the step always passes
};

const PrintLogLines kOpenLines = {
    u"Spooler Open Session Request              >%s>%s>%d>%s>%s>>",
    u"Spooler Open Session Result               >%s>%s>%d>%s>%s>Pass>",
    u"Spooler Open Session Result               >%s>%s>%d>%s>%s>Failed, job deleted from spooler>"};
const PrintLogLines kCloseLines = {u"Spooler Close Session Request             >%s>%s>%d>%s>%s>>",
                                   u"Spooler Close Session Result              >%s>%s>%d>%s>%s>Pass>",
                                   u"Spooler Close Session Result              >%s>%s>%d>%s>%s>Failed>"};

// The lines of checkpoints 1 to 8.
const PrintLogLines kCheckpointLines[8] = {
    {u"Spooler Duvo Checkpoint (starting) Request>%s>%s>%d>%s>%s>>",
     u"Spooler Duvo Checkpoint (starting) Result >%s>%s>%d>%s>%s>Pass>",
     u"Spooler Duvo Checkpoint (starting) Result >%s>%s>%d>%s>%s>Failed>"},
    {u"Spooler Duvo Checkpoint (ending)   Request>%s>%s>%d>%s>%s>>",
     u"Spooler Duvo Checkpoint (ending)   Result >%s>%s>%d>%s>%s>Pass>",
     u"Spooler Duvo Checkpoint (ending)   Result >%s>%s>%d>%s>%s>Failed>"},
    {u"Spooler Duvo Checkpoint (connect.) Request>%s>%s>%d>%s>%s>>",
     u"Spooler Duvo Checkpoint (connect.) Result >%s>%s>%d>%s>%s>Pass>",
     u"Spooler Duvo Checkpoint (connect.) Result >%s>%s>%d>%s>%s>Failed>"},
    {u"Spooler Duvo Checkpoint (startMag) Request>%s>%s>%d>%s>%s>>",
     u"Spooler Duvo Checkpoint (startMag) Result >%s>%s>%d>%s>%s>Pass>",
     u"Spooler Duvo Checkpoint (startMag) Result >%s>%s>%d>%s>%s>Failed>"},
    {u"Spooler Duvo Checkpoint (ref.info) Request>%s>%s>%d>%s>%s>>",
     u"Spooler Duvo Checkpoint (ref.info) Result >%s>%s>%d>%s>%s>Pass>", nullptr},
    {u"Spooler Duvo Checkpoint (duplex)   Request>%s>%s>%d>%s>%s>>",
     u"Spooler Duvo Checkpoint (duplex)   Result >%s>%s>%d>%s>%s>Pass>",
     u"Spooler Duvo Checkpoint (duplex)   Result >%s>%s>%d>%s>%s>Failed>"},
    {u"Spooler Duvo Checkpoint (end)      Request>%s>%s>%d>%s>%s>>",
     u"Spooler Duvo Checkpoint (end)      Result >%s>%s>%d>%s>%s>Pass>",
     u"Spooler Duvo Checkpoint (end)      Result >%s>%s>%d>%s>%s>Failed>"},
    {u"Spooler Duvo Checkpoint (optionDpi) Request>%s>%s>%d>%s>%s>>",
     u"Spooler Duvo Checkpoint (optionDpi) Result >%s>%s>%d>%s>%s>Pass>",
     u"Spooler Duvo Checkpoint (optionDpi) Result >%s>%s>%d>%s>%s>Failed>"},
};

// The check flag of the checkpoints that only ask the status manager; -1 for the others.
int CheckFlagOf(int32_t checkpoint) {
    // The card start and document end checkpoints have branches of their own in Checkpoint and do
    // not come through here.
    switch (checkpoint) {
    case kLmCheckpointSe:
        return kCheckFlagSe;
    case kLmCheckpointConnectivity:
        return kCheckFlagConnectivity;
    case kLmCheckpointStartMag:
        return kCheckFlagStartMag;
    case kLmCheckpointDocDuplex:
        return kCheckFlagDocDuplex;
    case kLmCheckpointEnd:
        return kCheckFlagEnd;
    case kLmCheckpointOptionDpi:
        return kCheckFlagOptionDpi;
    default:
        return -1;
    }
}

} // namespace

// The logger goes to the base, which also makes the stop event; the supervision and offline events
// are opened later, once ThreadProcessing knows the printer.
LMComFlowSupervisor::LMComFlowSupervisor(ILogger* logger) : GenericComFlowSupervisor(logger) {
    LogLifecycle(u"LMComFlowSupervisor", u"Creating", u"quillon::LMComFlowSupervisor::LMComFlowSupervisor");
}

LMComFlowSupervisor::~LMComFlowSupervisor() {
    LogLifecycle(u"LMComFlowSupervisor", u"Destructing", u"quillon::LMComFlowSupervisor::~LMComFlowSupervisor");
    // A flow still waiting for its record ends at once; printer waits end on the stop event.
    StopRunningListener();
    // Must run here and not only in the base destructor: the thread uses members of this class,
    // which are gone by the time the base is destroyed.
    EndFlow();
}

// Each step tests this before it calls Check or ReadStatus, which use the status manager and the
// link without a null test of their own.
bool LMComFlowSupervisor::Supervised() const {
    // Without a status manager nobody supervises the printer: jobs print unsupervised.
    return statusManager_ != nullptr && communication_ != nullptr && printer_ != nullptr &&
           !events_.SupervisionSignalled();
}

// The order of the events matters, because count cuts the list from the end: 2 keeps stop and
// supervision, 3 adds offline. The request only points into abortEvents_, a member, so the array
// outlives this call; a second call rewrites it for every request that points to it.
void LMComFlowSupervisor::UseAbortEvents(ComRequest* request, int count) {
    abortEvents_ = {FlowStopEvent(), events_.Supervision(), events_.Offline()};
    request->stopEvents = abortEvents_.data();
    request->stopEventCount = count;
}

// For requests after the opening: the session comes from the client's record, and the printer work
// ends on any of the three events.
void LMComFlowSupervisor::UseJobSession(ComRequest* request, const centrepipes::LMComMessage& message) {
    request->spoolerJob = 1;
    request->session = message.session;
    request->clientProcess = ClientProcessId();
    UseAbortEvents(request, 3);
}

void LMComFlowSupervisor::RefreshRibbonAndCleaning(ComRequest* request, const PrinterStatus& status, Stage stage) {
    // A printer that no longer holds the job's session (a job stream may end it with its last card) would refuse
    // every read of the job, and the readers would publish their failure values over the ribbon and counters
    // the printer still has; the checkpoint supervision reads them again after the job.
    if (status.valid != 0 && status.session != request->session) {
        LogStep(u"[refresh ribbon information] [skipped, the printer holds another session]");
        return;
    }
    RefreshRibbon(request, status, stage);
    // The ribbon refresh can take a while, so the events are looked at again before another series
    // of reads is begun.
    if (!AbortSignalled()) {
        utility::GetCleaningInfo(GetLogger(), printer_, communication_, request,
                                 utility::ServicePrinterDataPublisher());
    }
}

// Unlike Supervised, this also counts the stop and offline events. It is polled between printer
// operations, whereas the events in the request are there for the operation itself.
bool LMComFlowSupervisor::AbortSignalled() const {
    return IsSignalled(FlowStopEvent()) || events_.SupervisionSignalled() || events_.OfflineSignalled();
}

int32_t LMComFlowSupervisor::Check(ComRequest* request, int flag, uint32_t jobId) {
    // At most one flag is set. A number outside 0 to 8, such as the -1 of the card start
    // checkpoint, leaves all nine at 0 and asks for the check without a special flag.
    int32_t flags[9] = {};
    if (flag >= 0 && flag < 9) {
        flags[flag] = 1;
    }
    return statusManager_->CheckPrinterStatus(request, flags, jobId);
}

void LMComFlowSupervisor::ReadStatus(ComRequest* request, PrinterStatus* status, int32_t force, int32_t retry) {
    communication_->ReadStatus(request, status, 0, force, retry);
}

void LMComFlowSupervisor::LogStep(const char16_t* step) {
    if (GetLogger() != nullptr) {
        // An empty step writes the shorter line, which marks the receipt of the command.
        if (step[0] == 0) {
            GetLogger()->Log(u"[%s] [LMComFlowSupervisor] [Receive] [%s] [Printer instance: \"%s\"] {%s}", kLevelDebug,
                             commandText_, printerName_, kProcessing);
        } else {
            GetLogger()->Log(u"[%s] [LMComFlowSupervisor] [Receive] [%s] %s [Printer instance: \"%s\"] {%s}",
                             kLevelDebug, commandText_, step, printerName_, kProcessing);
        }
    }
}

void LMComFlowSupervisor::PrintLog(const char16_t* format) {
    // The job's details are filled in by ThreadProcessing before any step runs; they stay empty
    // when there is no printer.
    utility::WritePrintLog(format, printerName_, documentName_, static_cast<int32_t>(jobId_), machineName_, userName_);
}

void LMComFlowSupervisor::RefreshRibbon(ComRequest* request, const PrinterStatus& status, Stage stage) {
    const auto& raw = status.rawStatus;
    utility::IPrinterDataPublisher* publisher = utility::ServicePrinterDataPublisher();
    // Only the opening and the card start pass the acknowledge flag on; the document end and the
    // closing read without it.
    const bool acknowledge = stage == Stage::Opening || stage == Stage::CardStart;
    auto manageAndRead = [&](bool automaticSelection) {
        RibbonSelectionLog log;
        log.write = [this](const std::u16string& text) { LogStep(text.c_str()); };
        // A failed pull of the settings leaves the ribbon mode alone here.
        log.failedPull = FailedPull::LeaveAlone;
        // The callback lets the refresh stop between its operations once an abort event is
        // signalled.
        RefreshChangedRibbon(
            GetLogger(), printer_, communication_, request, automaticSelection, acknowledge,
            [this]() { return !AbortSignalled(); }, log);
    };
    // Bit 0x02 of byte 6 selects the full refresh. Automatic selection is then allowed only if bit
    // 0x10 of byte 5 and bit 0x01 of byte 11 are both clear: with byte 5 at 0x10 the refresh still
    // runs, but with automaticSelection false.
    if (status.valid != 0 && (raw[6] & 0x02) != 0) {
        manageAndRead((raw[5] & 0x10) == 0 && (raw[11] & 0x01) == 0);
    } else if (status.valid != 0) {
        // With that bit clear a plain read is enough, and it is left out at card start, when bit
        // 0x10 of byte 5 is set, or after an abort.
        if (stage != Stage::CardStart && (raw[5] & 0x10) == 0 && !AbortSignalled()) {
            utility::GetRibbonInfo(GetLogger(), printer_, communication_, request, -1, 1, 1, publisher);
        }
    } else if (stage == Stage::Opening || stage == Stage::DocumentEnd) {
        // The status could not be read, so its bytes say nothing: the refresh runs without
        // automatic selection, and only at the opening and the document end. Card start and
        // closing do nothing.
        manageAndRead(false);
    }
}

void LMComFlowSupervisor::ThreadProcessing() {
    // Without a listener there is neither a record to read nor a connection to end.
    if (listener_ == nullptr) {
        return;
    }
    if (printer_ != nullptr) {
        printerName_ = printer_->GetName();
        events_.Open(printer_->GetPrinterId());
    }
    uint8_t bytes[kLmMessageSize] = {};
    int got = 0;
    // A failed or short read gets no answer; the connection is just ended below.
    if (listener_->Read(bytes, static_cast<int>(kLmMessageSize), &got) == 1 &&
        got == static_cast<int>(kLmMessageSize)) {
        centrepipes::LMComMessage message = centrepipes::LMComMessage::Decode(bytes);
        jobId_ = message.jobId;
        // Looked up before the step, because the print log lines of the step name the document,
        // machine and user.
        if (printer_ != nullptr) {
            utility::GetJobInfo(&machineName_, &userName_, &documentName_, printerName_, jobId_);
        }
        bool known = true;
        switch (message.command) {
        case kLmCommandOpenSession:
            commandText_ = u"request opening of session";
            OpenSession(message);
            break;
        case kLmCommandCheckpoint:
            commandText_ = u"request processing a checkpoint";
            Checkpoint(message);
            break;
        case kLmCommandCloseSession:
            commandText_ = u"request closing of session";
            CloseSession(message);
            break;
        default:
            // An unknown command gets no answer either, so the client sees the connection end
            // instead of a result.
            known = false;
            break;
        }
        if (known) {
            // The answer is the received record with the fields the step changed, written over the
            // same buffer. A partial write counts as failed, but this is only logged: the step is
            // not undone.
            message.Encode(bytes);
            int written = 0;
            const bool sent = listener_->Write(bytes, static_cast<int>(kLmMessageSize), &written) == 1 &&
                              written == static_cast<int>(kLmMessageSize);
            LogStep(sent ? u"[Send result] [pass]" : u"[Send result] [fail]");
        }
    }
    events_.Close();
    // Reached after every outcome that returns normally, so one connection carries one request.
    listener_->Stop();
}

void LMComFlowSupervisor::OpenSession(centrepipes::LMComMessage& message) {
    LogStep(u"");
    PrintLog(kOpenLines.request);
    // Result 1 lets the job print, but no session is opened and the record's session field stays
    // as the client sent it.
    if (!Supervised()) {
        message.result = 1;
        return;
    }
    SetPending(1);
    ComRequest request(GetLogger());
    request.spoolerJob = 1;
    // The job's session belongs to the delivery that asks for it: it is given back should that process end
    // without closing it.
    request.clientProcess = ClientProcessId();
    // The offline event is left out at first: for a printer still initialising it is signalled and
    // would cut this check short. It is added once the wait below is over.
    UseAbortEvents(&request, 2);
    bool opened = false;
    if (Check(&request, kCheckFlagOpeningConnectivity, message.jobId) == 0) {
        LogStep(u"[checkpoint to check connectivity] [Cancel]");
    } else {
        LogStep(u"[checkpoint to check connectivity] [Pass]");
        std::vector<platform::Waitable*> stopOrSupervision = {FlowStopEvent(), events_.Supervision()};
        // Goes on as soon as the offline event clears. If it is still signalled after 40 waits,
        // that is no refusal yet: the first series of attempts is skipped, as AbortSignalled is
        // then true, and the status manager decides in the loop that follows.
        for (int waits = 0; waits < kInitialisationWaits && events_.OfflineSignalled() &&
                            !IsSignalled(FlowStopEvent()) && !events_.SupervisionSignalled();
             ++waits) {
            LogStep(u"[waiting printer initialization]");
            platform::WaitForAny(stopOrSupervision, kPauseMs);
        }
        UseAbortEvents(&request, 3);
        // First series: up to 40 attempts without asking the status manager, which bridges a short
        // hold by another user. The pause ends early on the stop event.
        for (int tries = 0; tries < kSessionATries && !AbortSignalled(); ++tries) {
            LogStep(u"[try opening session A]");
            if (communication_->Open(&request) != 0) {
                opened = true;
                break;
            }
            platform::WaitForOne(FlowStopEvent(), kPauseMs);
        }
        // Second series, without a limit on the number of attempts: each round first asks the
        // status manager, and it ends when the session opens, the check answers 0 or the flow is
        // stopped. A job may thus wait here as long as the printer stays busy.
        while (!opened && !IsSignalled(FlowStopEvent())) {
            LogStep(u"[checkpoint to check printer is not busy]");
            if (Check(&request, kCheckFlagNotBusy, message.jobId) == 0) {
                LogStep(u"[checkpoint to check printer is not busy] [Cancel]");
                break;
            }
            LogStep(u"[checkpoint to check printer is not busy] [Pass]");
            LogStep(u"[try opening session B]");
            if (communication_->Open(&request) != 0) {
                opened = true;
                break;
            }
            // The printer is held by another user: ask again a little later rather than spin.
            platform::WaitForOne(FlowStopEvent(), kPauseMs);
        }
    }
    // No session is held at this point, so there is nothing to close; result 0 tells the client
    // that the opening failed.
    if (!opened) {
        PrintLog(kOpenLines.failed);
        message.result = 0;
        SetPending(0);
        return;
    }
    message.result = 1;
    // Open has put the session into the request; the record carries it to the client, whose later
    // requests must bring it back.
    message.session = request.session;
    {
        // The scope ends before the abort test, so a closing below already runs with the link's
        // own time-out.
        TimeoutScope timeout(communication_, kReaderTimeoutMs);
        PrinterStatus status(GetLogger());
        ReadStatus(&request, &status, 1, 1);
        RefreshRibbon(&request, status, Stage::Opening);
    }
    // An event may have been signalled after Open succeeded, during the reads. The session is then
    // given back and the job deleted, although the result had already been set to 1.
    if (AbortSignalled()) {
        PrintLog(kOpenLines.failed);
        // No printer stays held by a job that is refused; the signalled abort events must not end the closing.
        platform::Waitable* stop[1] = {FlowStopEvent()};
        // The request now points to a local array, so it must not be used after this block.
        request.stopEvents = stop;
        request.stopEventCount = 1;
        communication_->Close(&request);
        message.result = 0;
        utility::DeleteJob(printerName_, message.jobId);
    } else {
        PrintLog(kOpenLines.pass);
    }
    SetPending(0);
}

void LMComFlowSupervisor::Checkpoint(centrepipes::LMComMessage& message) {
    LogStep(u"");
    if (!Supervised()) {
        message.result = 1;
        return;
    }
    const int32_t checkpoint = message.checkpoint;
    // This range test protects the table index below: checkpoint 1 uses entry 0 and checkpoint 8
    // entry 7.
    if (checkpoint < kLmCheckpointSs || checkpoint > kLmCheckpointOptionDpi) {
        // Nothing to check: the record goes back as it came.
        return;
    }
    const PrintLogLines& lines = kCheckpointLines[checkpoint - 1];
    SetPending(1);
    ComRequest request(GetLogger());
    UseJobSession(&request, message);
    PrintLog(lines.request);
    if (checkpoint == kLmCheckpointSs) {
        // The answer is fixed by this check alone; the status and ribbon reads that follow do not
        // change it.
        message.result = Check(&request, -1, message.jobId);
        PrinterStatus status(GetLogger());
        ReadStatus(&request, &status, 0, 1);
        // At card start RefreshRibbon acts only when this bit is set, so the time-out is not
        // touched otherwise.
        if (status.valid != 0 && (status.rawStatus[6] & 0x02) != 0) {
            LogStep(u"[Ss] [refresh ribbon information]");
            TimeoutScope timeout(communication_, kReaderTimeoutMs);
            RefreshRibbon(&request, status, Stage::CardStart);
        }
    } else if (checkpoint == kLmCheckpointEndDoc) {
        // The answer of this check is dropped on purpose of the flow: the document end reports 1
        // whatever the check or the reads give.
        Check(&request, kCheckFlagEndDoc, message.jobId);
        {
            TimeoutScope timeout(communication_, kReaderTimeoutMs);
            PrinterStatus status(GetLogger());
            ReadStatus(&request, &status, 1, 1);
            RefreshRibbonAndCleaning(&request, status, Stage::DocumentEnd);
        }
        message.result = 1;
    } else {
        message.result = Check(&request, CheckFlagOf(checkpoint), message.jobId);
    }
    // An entry without a failed line logs a pass for any result; checkpoint 5 is the one such
    // entry.
    PrintLog(message.result != 0 || lines.failed == nullptr ? lines.pass : lines.failed);
    SetPending(0);
}

void LMComFlowSupervisor::CloseSession(centrepipes::LMComMessage& message) {
    LogStep(u"");
    PrintLog(kCloseLines.request);
    if (!Supervised()) {
        // The job's session is handed back all the same (the signalled supervision event ends every printer
        // exchange at once): the session manager ends it once the printer is supervised again.
        if (communication_ != nullptr && message.session == kSessionSpoolerJob) {
            // Supervised may have failed for want of a printer or a status manager, so this path
            // uses the link alone, and only for a spooler job's session.
            ComRequest request(GetLogger());
            UseJobSession(&request, message);
            communication_->Close(&request);
        }
        message.result = 1;
        return;
    }
    SetPending(1);
    ComRequest request(GetLogger());
    UseJobSession(&request, message);
    PrinterStatus status(GetLogger());
    ReadStatus(&request, &status, 1, 1);
    // Both reads fill the same object, so the branches below go by what the second one leaves
    // there.
    ReadStatus(&request, &status, 1, 1);
    if (status.valid != 0 && status.session == kSessionSpoolerJob) {
        {
            // Ribbon and counters are read while the job still holds its session, since the
            // printer would refuse the reads after Close. The scope ends first, so the unclaim and
            // Close use the link's own time-out.
            TimeoutScope timeout(communication_, kReaderTimeoutMs);
            RefreshRibbonAndCleaning(&request, status, Stage::Closing);
        }
        utility::SetPrinterUnclaim(GetLogger(), printer_, communication_, &request);
        // The unclaim is sent before this because it goes out under the session that Close ends;
        // the result of Close alone decides the answer.
        if (communication_->Close(&request) != 0) {
            message.result = 1;
            PrintLog(kCloseLines.pass);
        } else {
            message.result = 0;
            PrintLog(kCloseLines.failed);
        }
    } else if (status.valid == 0) {
        // The printer does not answer: the job's session is handed back all the same, and the session manager
        // ends it on the printer once the printer answers again, so the next job finds the printer free.
        communication_->Close(&request);
        message.result = 0;
        PrintLog(kCloseLines.failed);
    } else {
        // The printer answers but no longer holds a spooler job's session, so there is nothing
        // left to end on it and the closing counts as passed.
        message.result = 1;
        PrintLog(kCloseLines.pass);
    }
    // Every path that set the pending mark comes through here; a new early return above would
    // leave the request marked as pending.
    SetPending(0);
}

} // namespace quillon
