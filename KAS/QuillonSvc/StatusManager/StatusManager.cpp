/*
 * Runs one polling thread for one printer. A cycle reads the status into current_, lets a state
 * machine take over, follow or release the printer, and then sends the resulting state code to the
 * notification clients. published_ keeps the last status a client accepted, and the differences
 * between it and current_ drive both the transitions and the sending. pollLock_ is held for a
 * whole cycle, with modeLock_, sleepLock_ and publicationLock_ taken briefly inside it. Initialize
 * must succeed first; at the end polling stops, the printer is released and the end of supervision
 * is announced, in that order.
 */
#include "StatusManager/StatusManager.h"

#include "AppParam/IAppParamManager.h"
#include "BidiCom/IBidiCom.h"
#include "BidiCom/PrinterCommand.h"
#include "Logger/ILogger.h"
#include "Logger/LogLevel.h"
#include "StatusManager/StatusChange.h"
#include "centrepipes/NotificationRecords.h"
#include "PrinterInfo/PrinterInfoServices.h"
#include "PrinterEvent/IPrinterEventManager.h"
#include "Printer/PrinterInstance.h"
#include "StatusManager/IStatusNotifier.h"
#include "StatusManager/PollTick.h"
#include "BidiCom/IStatusReaderManager.h"
#include "Utility/SpoolerUtility.h"
#include "Utility/TextUtility.h"

#include "criticalsection/AutoCriticalSection.h"
#include "printerdata/PrinterDataUtility.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <chrono>
#include <cstring>

namespace quillon {

namespace {

constexpr uint32_t kStepMs = 50;
constexpr int64_t kInitSessionTimeoutMs = 15000;
constexpr uint32_t kCommandTimeoutMs = 5000;
constexpr uint32_t kCancelTimeoutMs = 30000;
constexpr uint32_t kOptionSettleMs = 4000;
constexpr uint32_t kSecondEventDelayMs = 500;
// Retries after a first send, so at most 42 sends. Their 50 ms waits add up to 2050 ms at most,
// and the time budget may end them earlier.
constexpr int kSupervisionEndRetries = 41;
constexpr int32_t kMaxInitAttempts = 3;
constexpr const char16_t* kPrinterEventMethod = u"quillon::StatusManager::ManagePrinterEvent";

bool Bit(const PrinterStatus& status, int index, uint8_t mask) {
    return (status.rawStatus[index] & mask) != 0;
}

// A null event counts as not signalled, because GetStopEvent may return null.
bool Signalled(platform::Waitable* event) {
    return event != nullptr && event->IsSignalled();
}

} // namespace

// checkpoint_ receives the raw pollStop_ pointer while members are being built. Members are built
// in the order of their declaration, so pollStop_ must stay declared before checkpoint_.
StatusManager::StatusManager(ILogger* logger, IAppParamManager* parameters)
    : GenericThreadManager(logger), parameters_(parameters), current_(logger), published_(logger),
      pollStop_(platform::Event::CreateUnnamed(true, false)),
      releaseAbort_(platform::Event::CreateUnnamed(true, false)),
      threadDone_(platform::Event::CreateUnnamed(true, false)), endAbort_(platform::Event::CreateUnnamed(true, false)),
      checkpoint_(this, logger, parameters, pollStop_.get(), &named_) {
    // Borrowed pointers that SendBounded passes along with every record, so that either a polling
    // stop or a thread stop can end a send.
    sendStops_.push_back(pollStop_.get());
    if (GetStopEvent() != nullptr) {
        sendStops_.push_back(GetStopEvent());
    }
}

// The polling thread reads both values in PrinterHeldByOtherPc and no lock is taken here, so call
// this before Initialize starts the thread.
void StatusManager::SetHeldByOtherPcPauses(uint32_t beforeRetryMs, uint32_t afterBidiClearedMs) {
    heldByOtherPcPauseMs_ = beforeRetryMs;
    bidiClearedPauseMs_ = afterBidiClearedMs;
}

StatusManager::~StatusManager() {
    static const char16_t* kMethod = u"quillon::StatusManager::~StatusManager";
    Log(kLevelInfo, u"[Destructing]", kMethod);
    {
        criticalsection::AutoCriticalSection guard(&modeLock_);
        // A pending request turns off the cycle skipping in SkipsStandbyCycle.
        pendingRequest_ = 1;
    }
    // Whoever deletes the manager without asking it to stop first still gets a bounded stop.
    pollStop_->Set();
    if (GetThreadState() != kStateIdle) {
        // Every wait of the thread is bounded: it ends by itself well within the first wait unless the
        // release of the printer or the end-of-supervision record hangs; those two are then cut short.
        TerminateThread(kStopWaitMs);
        // Already set when ReleaseAtThreadEnd has finished; setting it earlier cuts short the wait
        // for the event supervisors and the release commands.
        if (!releaseAbort_->IsSignalled()) {
            releaseAbort_->Set();
        }
        endAbort_->Set();
        // threadDone_ is set inside ThreadProcessing, so the thread may still be returning when
        // this wait succeeds. That is why the state is tested once more before the join.
        if (GetThreadState() != kStateIdle &&
            platform::WaitForOne(threadDone_.get(), kStopWaitMs) != platform::kWaitObject0) {
            Log(kLevelWarning, u"[Destructing] [thread timeout elapsed]", kMethod);
        }
        // Whatever is left of the thread must end before the members it uses go.
        if (GetThreadState() != kStateIdle) {
            JoinThread();
        }
    }
    // The polling thread and checkpoint_ use the named events, so they go after the thread has
    // ended.
    named_.Release();
}

void StatusManager::Log(const char16_t* level, const std::u16string& action, const char16_t* method) const {
    ILogger* logger = GetLogger();
    if (logger == nullptr || !logger->IsEnabled()) {
        return;
    }
    // printer_ is null before Initialize and after a failed checkpoint setup; the line is then
    // logged with an empty name.
    const char16_t* name = printer_ != nullptr ? printer_->GetName().c_str() : u"";
    logger->Log(u"[%s] [StatusManager] %s [Printer instance: \"%s\"] {%s}", level, action.c_str(), name, method);
}

// Takes a literal without building a string, so a call costs little when logging is off. A null
// action is logged as empty text.
void StatusManager::Log(const char16_t* level, const char16_t* action, const char16_t* method) const {
    ILogger* logger = GetLogger();
    if (logger == nullptr || !logger->IsEnabled()) {
        return;
    }
    const char16_t* name = printer_ != nullptr ? printer_->GetName().c_str() : u"";
    logger->Log(u"[%s] [StatusManager] %s [Printer instance: \"%s\"] {%s}", level, action != nullptr ? action : u"",
                name, method);
}

// Returns 1 once the thread has started, and 0 for a null printer or notifier or when already
// initialised. reader, events and sessions are not tested here: the code below checks them for
// null before use, or is reached through a caller that did.
int32_t StatusManager::Initialize(PrinterInstance* printer, IStatusNotifier* notifier, IStatusReaderManager* reader,
                                  IPrinterEventManager* events, IBidiCom* sessions) {
    static const char16_t* kMethod = u"quillon::StatusManager::Initialize";
    if (initialized_ != 0 || !pollStop_ || !releaseAbort_ || !threadDone_ || printer == nullptr ||
        notifier == nullptr) {
        return 0;
    }
    printer_ = printer;
    notifier_ = notifier;
    reader_ = reader;
    events_ = events;
    sessions_ = sessions;
    if (!checkpoint_.Initialize(printer, notifier, reader)) {
        Log(kLevelError, u"[Initializing] [fail]", kMethod);
        // Clearing the pointers keeps Log away from a printer whose setup failed and lets
        // Initialize be called again from a clean start.
        printer_ = nullptr;
        notifier_ = nullptr;
        reader_ = nullptr;
        events_ = nullptr;
        sessions_ = nullptr;
        return 0;
    }
    // The six named events exist before the thread runs and until the manager is deleted, so that the client
    // flows (which may call in as soon as the broker runs) always find them.
    const std::string id = utility::ToNarrowString(printer_->GetPrinterId());
    named_.Create(id);
    if (StartThread(-1) == 0) {
        Log(kLevelError, u"[Initializing] [fail]", kMethod);
        return 0;
    }
    // Set last. Until then GetStatus makes no reading and CheckPrinterStatus returns 0, although
    // the polling thread may already be running.
    initialized_ = 1;
    Log(kLevelInfo, u"[Initializing] [pass]", kMethod);
    return 1;
}

// Ends the polling but not the thread: the remaining steps of the cycle are skipped, and
// ThreadProcessing then waits for its own stop event before it releases the printer. Returns 0
// when the event is missing or cannot be set.
int32_t StatusManager::RequestStop() {
    return pollStop_ && pollStop_->Set() ? 1 : 0;
}

// Reads into the shared current_ under pollLock_, so the call waits for a running cycle to end,
// pauses included, and the state machine may later act on what was read here. Before Initialize,
// out simply receives current_ as it stands.
void StatusManager::GetStatus(ComRequest* request, PrinterStatus* out, int32_t force, int32_t retry) {
    if (out == nullptr) {
        return;
    }
    criticalsection::AutoCriticalSection guard(&pollLock_);
    if (initialized_ != 0 && reader_ != nullptr) {
        reader_->GetPrinterStatus(request, &current_, 0, force, retry);
    }
    // Copied field by field so that out keeps its own logger.
    out->valid = current_.valid;
    out->noStatus = current_.noStatus;
    out->readTime = current_.readTime;
    out->readTimeSeconds = current_.readTimeSeconds;
    out->session = current_.session;
    out->rawStatus = current_.rawStatus;
}

// A nonzero value makes the following cycles read the printer even in standby, until
// ClearOnlineState puts it back to 0.
void StatusManager::SetPendingRequest(int32_t value) {
    criticalsection::AutoCriticalSection guard(&modeLock_);
    pendingRequest_ = value;
}

// Switches the slots whose code equals printCode; an unknown code changes nothing. The lock keeps
// the change out of a running PublishState, which compares the array, sends, and then copies it.
// The next PublishState sees the difference.
void StatusManager::SetJobCondition(int32_t printCode, bool on) {
    criticalsection::AutoCriticalSection guard(&publicationLock_);
    for (int i = 0; i < 16; ++i) {
        if (kJobConditionCodes[i] == printCode) {
            jobConditions_[i] = on;
        }
    }
}

void StatusManager::ClearJobConditions() {
    criticalsection::AutoCriticalSection guard(&publicationLock_);
    jobConditions_.fill(false);
}

bool StatusManager::IsAsleep() {
    criticalsection::AutoCriticalSection guard(&sleepLock_);
    return sleep_ != 0;
}

int32_t StatusManager::CheckPrinterStatus(ComRequest* request, const int32_t flags[9], uint32_t jobId) {
    if (initialized_ == 0 || printer_ == nullptr) {
        return 0;
    }
    return checkpoint_.CheckPrinterStatus(request, flags, jobId);
}

void StatusManager::StartEvent(int32_t n) {
    if (events_ != nullptr) {
        events_->StartEventSupervisor(n);
    }
}

// Tests every 50 ms and returns when the supervisors have finished, when stopEvent is set, or at
// once without an event manager. It has no time limit of its own.
void StatusManager::WaitEventSupervisors(platform::Waitable* stopEvent) {
    while (events_ != nullptr && !Signalled(stopEvent) && events_->AreSupervisorsFinished() == 0) {
        platform::WaitForOne(stopEvent, kStepMs);
    }
}

// True when the full time passed, false when a stop ended it early. It runs inside a polling
// cycle, so pollLock_ stays held and GetStatus callers wait as well.
bool StatusManager::Pause(uint32_t ms) {
    std::vector<platform::Waitable*> stops{pollStop_.get()};
    if (GetStopEvent() != nullptr) {
        stops.push_back(GetStopEvent());
    }
    return platform::WaitForAny(stops, ms) == platform::kWaitTimeout;
}

// ---- notifications ----

int32_t StatusManager::SendSupervisionRecord(int32_t action) {
    centrepipes::QLUINotification record;
    record.actionId = action;
    record.printerDrvTypeID = printer_->GetDriverType();
    record.printerPortTypeID = printer_->GetPortType();
    // Longer values lose their tail: a name of 230 UTF-16 units keeps its first 220, an ID its
    // first 255.
    record.printerName = printer_->GetName().substr(0, 220);
    record.printerID = printer_->GetPrinterId().substr(0, 255);
    return SendBounded(centrepipes::kClientKindSupervision, record.Encode());
}

// Callers read the result as 1 for delivered, 0 for a record no client took and -1 for no answer.
int32_t StatusManager::SendBounded(int32_t kind, const std::vector<uint8_t>& record) {
    return notifier_->SendNotificationBounded(kind, record, sendStops_, kSendBoundMs);
}

int32_t StatusManager::SendState(int32_t code) {
    // The same record comes back every cycle while the state lasts: it is encoded again only when the code or
    // the printer's ID or name changed, and handed over as the same object, which the notifier knows again
    // without comparing it.
    const std::u16string& printerId = printer_->GetPrinterId();
    const std::u16string& printerName = printer_->GetShortName();
    // The comparison uses the full ID and name while the record holds cut ones, so a change beyond
    // the cut encodes equal bytes again in a new object.
    if (!stateRecord_ || code != stateRecordCode_ || printerId != stateRecordId_ || printerName != stateRecordName_) {
        const StatusStateEntry entry = GetStatusStateEntry(code);
        centrepipes::PMNotification record;
        record.actionId = 1;
        record.criticityLevel = entry.criticityLevel;
        record.messageID = entry.messageId;
        record.printerID = printerId.substr(0, 255);
        record.printerName = printerName.substr(0, 50);
        // A new object replaces the old one instead of changing it, so a holder of the previous
        // pointer keeps its bytes unaltered.
        stateRecord_ = std::make_shared<const std::vector<uint8_t>>(record.Encode());
        stateRecordCode_ = code;
        stateRecordId_ = printerId;
        stateRecordName_ = printerName;
    }
    return notifier_->SendSharedNotificationBounded(centrepipes::kClientKindPrinterMessages, stateRecord_, sendStops_,
                                                    kSendBoundMs);
}

// ---- the polling thread ----

void StatusManager::ThreadProcessing() {
    const bool startAnswered = AnnounceSupervisionStart();
    platform::Waitable* threadStop = GetStopEvent();
    // Polling reads are tied to pollStop_, not to the thread's stop event, so RequestStop can
    // interrupt a reading while the thread lives on to release the printer.
    platform::Waitable* pollStops[] = {pollStop_.get()};
    ComRequest pollRequest(GetLogger());
    pollRequest.stopEvents = pollStops;
    pollRequest.stopEventCount = 1;
    while (!Signalled(threadStop)) {
        AnswerNewSupervisionClient();
        PollCycle(&pollRequest);
        if (!pollStop_->IsSignalled()) {
            // A period's rest at least, ended on the printers' shared grid: printers whose cycles end close
            // together wake together.
            const int32_t period = parameters_ != nullptr ? parameters_->GetTuning().SMTVP : 500;
            // A negative period counts as 0 before the cast; -1 would otherwise become 4294967295
            // ms.
            platform::WaitForOne(threadStop, WaitToNextPollTick(static_cast<uint32_t>(period > 0 ? period : 0)));
        } else {
            // No further reading: wait for the end of the thread.
            platform::WaitForOne(threadStop, platform::kInfinite);
        }
    }
    // The printer is released before the end is announced, so a client told of the end no longer
    // finds a release under way.
    ReleaseAtThreadEnd();
    AnnounceSupervisionEnd(startAnswered);
    // Comes last, because the destructor takes this event as the sign that the release and the end
    // record are done.
    threadDone_->Set();
}

// The start-of-supervision record, tried until it gets an answer or the thread stops. True when answered (the
// end of a supervision is announced only where its start got an answer).
bool StatusManager::AnnounceSupervisionStart() {
    platform::Waitable* threadStop = GetStopEvent();
    int32_t startResult = SendSupervisionRecord(1);
    while (startResult == -1 && !Signalled(threadStop)) {
        platform::WaitForOne(threadStop, kStepMs);
        startResult = SendSupervisionRecord(1);
    }
    // A 0, a record no client took, counts as answered, so an end record will follow for it too.
    return startResult != -1;
}

// Runs before the cycle takes pollLock_, so a slow client delays the polling but does not block
// GetStatus.
void StatusManager::AnswerNewSupervisionClient() {
    if (!notifier_->IsNewClient(centrepipes::kClientKindSupervision)) {
        return;
    }
    platform::Waitable* threadStop = GetStopEvent();
    int32_t result = SendSupervisionRecord(1);
    while (result == -1 && !Signalled(threadStop)) {
        result = SendSupervisionRecord(1);
        platform::WaitForOne(threadStop, kStepMs);
    }
    // One resend a new client: a record no client took (0) is as final as a delivered one; only a send without
    // an answer (-1, the thread stopping) leaves the mark for the next cycle.
    if (result != -1) {
        notifier_->ResetNewClient(centrepipes::kClientKindSupervision);
    }
}

// One polling cycle under the poll lock: the status reading (skipped on most cycles of a printer in standby),
// the state machine and the state publication.
void StatusManager::PollCycle(ComRequest* pollRequest) {
    criticalsection::AutoCriticalSection pollGuard(&pollLock_);
    if (SkipsStandbyCycle()) {
        // A skipped cycle still runs the steps below, on the status kept in current_.
        ++cycleCounter_;
    } else {
        cycleCounter_ = 1;
        // Depends on the previous status, so it is worked out before the reading overwrites
        // current_.
        const int32_t reopen = (printer_->GetPortType() == kPortTypeTcpIp && current_.valid == 0) ? 1 : 0;
        // Once a fourth attempt has been counted, the polling makes no further reading until
        // SupervisionOff puts the counter back to 0.
        if (!pollStop_->IsSignalled() && printer_->IsSupervisionEnabled() != 0 && initAttempts_ <= kMaxInitAttempts &&
            reader_ != nullptr) {
            reader_->GetPrinterStatus(pollRequest, &current_, reopen, 0, 1);
        }
    }
    // The order matters: the state machine may put published_ back over current_, and the ribbon
    // and publication steps must work on that result. pollStop_ is tested before each step because
    // the previous one can last for seconds.
    if (!pollStop_->IsSignalled()) {
        ManagePrinterEvent(pollRequest);
    }
    if (!pollStop_->IsSignalled()) {
        // A ribbon taken out is told by the status alone: the ribbon group follows it, with no command.
        ribbonPresence_.Follow(GetLogger(), printer_, current_, utility::ServicePrinterDataPublisher());
    }
    if (!pollStop_->IsSignalled()) {
        PublishState();
    }
}

// With the fallback of 6, a reading sets the counter to 1, the next six cycles are skipped while
// it goes from 1 to 7, and the cycle that finds 7 reads again. Leaving standby or a pending
// request ends the skipping at once.
bool StatusManager::SkipsStandbyCycle() {
    criticalsection::AutoCriticalSection modeGuard(&modeLock_);
    const int32_t standbyCycles = parameters_ != nullptr ? parameters_->GetTuning().SMCVSB : 6;
    return cycleCounter_ <= standbyCycles && standby_ != 0 && pendingRequest_ == 0;
}

// At the thread's end: the event supervisors stop and the printer is released when it still answers.
void StatusManager::ReleaseAtThreadEnd() {
    static const char16_t* kMethod = u"quillon::StatusManager::ThreadProcessing";
    named_.Set(StatusNamedEvents::kSupEnabled);
    // pollStop_ may already be set at this point, so releaseAbort_ bounds this wait and the
    // commands below instead.
    while (events_ != nullptr && !releaseAbort_->IsSignalled() && events_->AreSupervisorsFinished() == 0) {
        platform::WaitForOne(releaseAbort_.get(), kStepMs);
    }
    {
        criticalsection::AutoCriticalSection pollGuard(&pollLock_);
        platform::Waitable* abortStops[] = {releaseAbort_.get()};
        ComRequest request(GetLogger());
        request.stopEvents = abortStops;
        request.stopEventCount = 1;
        if (reader_ != nullptr) {
            // A fresh reading with force set: the release depends on whether the printer answers
            // now, not on an older status.
            reader_->GetPrinterStatus(&request, &current_, 0, 1, 1);
        }
        if (supervision_ != 0 && current_.valid != 0) {
            ReleasePrinter(releaseAbort_.get(), u"[PrinterUninit]", false);
        } else {
            Log(kLevelInfo, u"[PrinterUninit] [fail: no communication with Printer]", kMethod);
        }
    }
    // Tells the destructor that the release is over.
    releaseAbort_->Set();
}

// The end record: a few tries within a fixed budget, so that the stop stays bounded when the global side is
// slow or gone.
void StatusManager::AnnounceSupervisionEnd(bool startAnswered) {
    const auto endStart = std::chrono::steady_clock::now();
    auto budgetLeft = [&endStart]() -> uint32_t {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - endStart).count();
        // Answers 0 once the budget is used up; a plain unsigned subtraction would wrap round to a
        // huge time.
        return spent < static_cast<int64_t>(kSupervisionEndBudgetMs)
                   ? kSupervisionEndBudgetMs - static_cast<uint32_t>(spent)
                   : 0;
    };
    centrepipes::QLUINotification endRecord;
    endRecord.actionId = 2;
    endRecord.printerDrvTypeID = printer_->GetDriverType();
    endRecord.printerPortTypeID = printer_->GetPortType();
    endRecord.printerName = printer_->GetName().substr(0, 220);
    endRecord.printerID = printer_->GetPrinterId().substr(0, 255);
    const std::vector<uint8_t> endBytes = endRecord.Encode();
    // The thread's stop event belongs to sendStops_ and is already set here, so SendBounded would
    // be cut short; endAbort_ takes its place.
    const std::vector<platform::Waitable*> endStops{endAbort_.get()};
    // Without an answered start the result is 0, which skips the send and the retry loop alike.
    int32_t result = startAnswered ? notifier_->SendNotificationBounded(centrepipes::kClientKindSupervision, endBytes,
                                                                        endStops, budgetLeft())
                                   : 0;
    for (int retry = 0; result == -1 && retry < kSupervisionEndRetries && budgetLeft() > 0 && !endAbort_->IsSignalled();
         ++retry) {
        platform::WaitForOne(endAbort_.get(), kStepMs);
        // The wait may have used the last of the budget, so it is tested again before another
        // send.
        if (budgetLeft() == 0) {
            break;
        }
        result =
            notifier_->SendNotificationBounded(centrepipes::kClientKindSupervision, endBytes, endStops, budgetLeft());
    }
}

// ---- the state machine ----

void StatusManager::ClearOnlineState() {
    ForgetOnlinePrinter();
    {
        // The inner block gives modeLock_ back before sleepLock_ is taken, so this method does not
        // hold both at once.
        criticalsection::AutoCriticalSection guard(&modeLock_);
        standby_ = 0;
        pendingRequest_ = 0;
    }
    criticalsection::AutoCriticalSection guard(&sleepLock_);
    sleep_ = 0;
}

// Clears the take-over and the watched bits but leaves standby_ and sleep_ alone:
// PrinterGoesOffline calls this directly, and FollowSleep still has to tell sleep from offline in
// the same cycle.
void StatusManager::ForgetOnlinePrinter() {
    named_.Set(StatusNamedEvents::kOffline);
    named_.ResetPrinterEvents();
    printerInitialized_ = 0;
    optionsChanged_ = 0;
    watchedFlip_ = watchedB3_ = watchedB17_ = watchedB21_ = 0;
}

// Sets the starting values at take-over. Without them an option bit that was already set would
// look like a change in the next cycle and cost a settling pause.
void StatusManager::TakeWatchedBits() {
    watchedFlip_ = Bit(current_, 1, 0x10) ? 1 : 0;
    watchedB3_ = Bit(current_, 3, 0x08) ? 1 : 0;
    watchedB17_ = Bit(current_, 17, 0x08) ? 1 : 0;
    watchedB21_ = Bit(current_, 21, 0x80) ? 1 : 0;
}

// Discards the new reading. Its callers run while published_.valid is 0, so the next valid reading
// counts as offline to online again and the take-over is retried. current_ keeps its own logger,
// which the assignment would replace.
void StatusManager::CopyPublishedOverCurrent() {
    ILogger* logger = current_.logger;
    current_ = published_;
    current_.logger = logger;
}

// The event is set here to make the supervisors finish and reset by ManagePrinterEvent while the
// printer is supervised, the reverse of what its name suggests.
void StatusManager::StopEventSupervisors() {
    named_.Set(StatusNamedEvents::kSupEnabled);
    WaitEventSupervisors(pollStop_.get());
}

// Picks one phase for the cycle. Supervision off and a status without trailer end it early;
// otherwise current_, published_ and printerInitialized_ decide between coming online, following
// and going offline.
void StatusManager::ManagePrinterEvent(ComRequest* pollRequest) {
    if (printer_->IsSupervisionEnabled() == 0) {
        SupervisionOff();
        return;
    }
    supervision_ = 1;
    // publishedSupervision_ changes when a client accepts a record, so this line can appear in
    // several cycles until then.
    if (publishedSupervision_ != 1) {
        Log(kLevelInfo, u"[ManagePrinterEvent] [Supervision] [enabled]", kPrinterEventMethod);
    }
    if (current_.noStatus != 0) {
        NoStatusTrailer();
        return;
    }
    statusState_ = 1;
    if (publishedStatusState_ != 1) {
        Log(kLevelInfo, u"[ManagePrinterEvent] [Status state] [enabled]", kPrinterEventMethod);
    }
    // Reset before the branches, so that printer events started below do not find the event still
    // set by an earlier StopEventSupervisors.
    named_.Reset(StatusNamedEvents::kSupEnabled);
    // published_ lags behind until a client accepts a record. printerInitialized_ covers that gap:
    // with no client connected, published_.valid stays 0 after a take-over, and without the flag
    // the printer would be taken over again in each cycle.
    if (current_.valid != 0 && published_.valid == 0 && printerInitialized_ == 0) {
        PrinterComesOnline(pollRequest);
    } else if (current_.valid != 0 && (published_.valid != 0 || printerInitialized_ != 0)) {
        FollowOnlinePrinter();
    } else if (current_.valid == 0 && printerInitialized_ != 0) {
        PrinterGoesOffline(pollRequest);
    }
    // These two work on what the branch above left in current_; after a failed take-over that is
    // the published status again.
    FollowSleep(pollRequest);
    FollowStandby();
}

// ---- the phases of the state machine ----

// The printer instance's supervision flag is clear: the printer is released and everything online forgotten.
void StatusManager::SupervisionOff() {
    supervision_ = 0;
    if (publishedSupervision_ == 1) {
        Log(kLevelInfo, u"[ManagePrinterEvent] [Supervision] [disabled]", kPrinterEventMethod);
    }
    StopEventSupervisors();
    // PollCycle does not read a printer whose supervision is off, so current_.valid normally comes
    // from an earlier reading. It has to be tested before the lines below clear it.
    if (publishedSupervision_ == 1 && printerInitialized_ != 0 && current_.valid != 0) {
        ReleasePrinter(pollStop_.get(), u"[ManagePrinterEvent] [PrinterUninit]", true);
    }
    current_.valid = 0;
    current_.noStatus = 0;
    ClearOnlineState();
    initAttempts_ = 0;
}

// The printer's status has no trailer: the printer cannot be used (the initialisation attempts are kept).
void StatusManager::NoStatusTrailer() {
    statusState_ = 0;
    if (publishedStatusState_ == 1) {
        Log(kLevelInfo, u"[ManagePrinterEvent] [Status state] [disabled]", kPrinterEventMethod);
    }
    StopEventSupervisors();
    ClearOnlineState();
}

// Offline to online: the printer is taken over unless another computer holds it.
void StatusManager::PrinterComesOnline(ComRequest* pollRequest) {
    Log(kLevelInfo, u"[ManagePrinterEvent] [StatusChange] [OFFLINE to ONLINE]", kPrinterEventMethod);
    // Counted before the test: the first try has 1, and a fourth goes to PrinterHeldByOtherPc even
    // with the bit clear.
    ++initAttempts_;
    Log(kLevelInfo, u"[PrinterInit]", kPrinterEventMethod);
    if (Bit(current_, 5, 0x40) || initAttempts_ > kMaxInitAttempts) {
        PrinterHeldByOtherPc(pollRequest);
    } else if (!InitializePrinter(pollRequest)) {
        Log(kLevelInfo, u"[PrinterInit] [fail, but retry]", kPrinterEventMethod);
        // Failed commands start the count again, so a printer that answers but refuses them is
        // tried anew at each valid reading; successive tries on a held printer are what bring the
        // count towards its limit.
        initAttempts_ = 0;
        CopyPublishedOverCurrent();
    } else {
        PrinterTakenOver();
    }
}

// Another computer holds the printer: at the first try the status is read again after a pause, at the next
// the printer's supervision attribute is cleared. The next cycle sees the same transition.
void StatusManager::PrinterHeldByOtherPc(ComRequest* pollRequest) {
    if (initAttempts_ < 2) {
        Log(kLevelInfo, u"[PrinterInit] [fail: Printer already managed by a PC, (first try)]", kPrinterEventMethod);
        if (Pause(heldByOtherPcPauseMs_) && reader_ != nullptr) {
            reader_->GetPrinterStatus(pollRequest, &current_, 0, 1, 1);
            reader_->GetPrinterStatus(pollRequest, &current_, 0, 1, 1);
        }
        CopyPublishedOverCurrent();
        return;
    }
    Log(kLevelInfo,
        initAttempts_ == 3 ? u"[PrinterInit] [fail: Printer already managed by a PC, (second try) uncheck bidir for "
                             u"printer instance]"
                           : u"[PrinterInit] [fail after retry, uncheck bidir for printer instance]",
        kPrinterEventMethod);
    // Makes ChooseStateCode return 44 in this same cycle. The next cycle sets it to 1 again if the
    // printer instance still reports supervision as enabled.
    supervision_ = 0;
    StopEventSupervisors();
    utility::SetPrinterBidi(printer_->GetName(), 0);
    Pause(bidiClearedPauseMs_);
    printerInitialized_ = 0;
    CopyPublishedOverCurrent();
}

// The take-over passed: the printer is online, its first two printer events run and its options are read.
void StatusManager::PrinterTakenOver() {
    Log(kLevelInfo, u"[PrinterInit] [pass]", kPrinterEventMethod);
    printerInitialized_ = 1;
    initAttempts_ = 1;
    named_.Reset(StatusNamedEvents::kOffline);
    utility::ManageMagTrackSettings(current_.rawStatus.data(), printer_);
    // The named event is set before the start: while it stays set, FollowOnlinePrinter calls
    // StartEvent again in the following online cycles.
    named_.Set(StatusNamedEvents::kEv1);
    StartEvent(1);
    Pause(kSecondEventDelayMs);
    named_.Set(StatusNamedEvents::kEv2);
    StartEvent(2);
    TakeWatchedBits();
    utility::UpdateOptionInfoFromStatus(printer_->GetName().c_str(), current_.rawStatus.data());
}

// Online: the printer events run while asked for, and a change of the watched option bits is followed.
void StatusManager::FollowOnlinePrinter() {
    // Bit 0x02 of status byte 6 starts event 1 even when its named event is not set.
    if (Bit(current_, 6, 0x02) || named_.IsSignalled(StatusNamedEvents::kEv1)) {
        StartEvent(1);
    }
    if (named_.IsSignalled(StatusNamedEvents::kEv2)) {
        StartEvent(2);
    }
    // Of the watched bits, this is the one that raises optionsChanged_, and it does so on becoming
    // set, not on clearing. PublishState then counts the state as changed until code 46 has been
    // delivered.
    if (FollowOptionBit(&watchedFlip_, 1, 0x10, StatusNamedEvents::kEv3, 3)) {
        optionsChanged_ = 1;
    }
    FollowOptionBit(&watchedB3_, 3, 0x08, StatusNamedEvents::kEv4, 4);
    const int32_t b17 = Bit(current_, 17, 0x08) ? 1 : 0;
    const int32_t b21 = Bit(current_, 21, 0x80) ? 1 : 0;
    // These two bits have no printer event and no settling pause; the option information is
    // updated at once from the status in hand.
    if (b17 != watchedB17_ || b21 != watchedB21_) {
        watchedB17_ = b17;
        watchedB21_ = b21;
        utility::UpdateOptionInfoFromStatus(printer_->GetName().c_str(), current_.rawStatus.data());
    }
}

// A watched option bit that changed: the options are read again once the printer settled and the bit's printer
// event runs; unchanged, the event runs again while its named event is set. True when the bit became set.
bool StatusManager::FollowOptionBit(int32_t* watched, int byte, uint8_t mask, StatusNamedEvents::Which event,
                                    int32_t n) {
    // With *watched at 0 and the bit now set, the method pauses, updates the options, starts the
    // event and returns true. A bit going from 1 to 0 takes the same steps but returns false.
    const int32_t now = Bit(current_, byte, mask) ? 1 : 0;
    if (now == *watched) {
        if (named_.IsSignalled(event)) {
            StartEvent(n);
        }
        return false;
    }
    *watched = now;
    // When both bits followed this way change in one cycle the pauses add up to 8000 ms, with
    // pollLock_ held throughout.
    Pause(kOptionSettleMs);
    utility::UpdateOptionInfoFromStatus(printer_->GetName().c_str(), current_.rawStatus.data());
    named_.Set(event);
    StartEvent(n);
    return now == 1;
}

// Online to offline: the printer events stop and the persistence of the soft warnings starts again.
void StatusManager::PrinterGoesOffline(ComRequest* pollRequest) {
    ForgetOnlinePrinter();
    initAttempts_ = 0;
    // Warnings counted before the printer went silent must not add to those seen after it returns.
    checkpoint_.ResetPersistenceCounters();
    Log(kLevelInfo, u"[ManagePrinterEvent] [StatusChange] [to OFFLINE]", kPrinterEventMethod);
    if (sessions_ != nullptr) {
        // Counterpart of the EnableCommunication call with 1 that opens InitializePrinter, which
        // the next take-over makes again.
        sessions_->EnableCommunication(pollRequest, 0);
    }
}

// A printer in standby that falls silent is asleep (not offline); it wakes when it answers again.
void StatusManager::FollowSleep(ComRequest* pollRequest) {
    criticalsection::AutoCriticalSection guard(&sleepLock_);
    // The standby bit is taken from published_, since current_ holds no valid status. For an
    // initialised printer the offline branch has already run in this cycle. sleep_ keeps this to
    // one pass per sleep: once the silent status is delivered published_.valid is 0 too, and
    // sleep_ stays 1 until a valid reading.
    if (current_.valid == 0 && published_.valid != 0 && Bit(published_, 5, 0x20) && sleep_ == 0) {
        sleep_ = 1;
        Log(kLevelInfo, u"[ManagePrinterEvent] [StatusChange] [STANDBY MODE to SLEEP MODE]", kPrinterEventMethod);
        if (sessions_ != nullptr) {
            sessions_->EnableCommunication(pollRequest, 0);
        }
        utility::SetPrinterOnline(printer_->GetName());
    } else if (current_.valid != 0) {
        sleep_ = 0;
    }
}

void StatusManager::FollowStandby() {
    criticalsection::AutoCriticalSection guard(&modeLock_);
    if (current_.valid != 0 && Bit(current_, 5, 0x20)) {
        // Standby begins after a client has accepted a valid status, so a printer that comes
        // online already in standby is first published as it is. A cycle with an invalid status or
        // a clear bit ends standby, and with it the skipping of readings.
        if (published_.valid != 0 && standby_ == 0) {
            standby_ = 1;
            Log(kLevelInfo, u"[ManagePrinterEvent] [StatusChange] [ONLINE to STANDBY MODE]", kPrinterEventMethod);
        }
    } else if (standby_ == 1) {
        standby_ = 0;
        Log(kLevelInfo, u"[ManagePrinterEvent] [StatusChange] [NO MORE IN STANDBY MODE]", kPrinterEventMethod);
    }
}

// ---- printer initialisation and release ----

bool StatusManager::InitializePrinter(ComRequest* pollRequest) {
    static const char16_t* kMethod = u"quillon::StatusManager::InitializePrinter";
    // Sets the PC ID, then the PC mode, then sends the cancel command, in one session. False on
    // any failure; the caller then goes back to the published status and tries again later.
    if (sessions_ == nullptr || sessions_->EnableCommunication(pollRequest, 1) == 0) {
        return false;
    }
    ComRequest request(GetLogger());
    request.sessionTimeout = kInitSessionTimeoutMs;
    request.withSession = 1;
    // Shares the poll request's stop events, so that RequestStop reaches these commands too.
    request.stopEvents = pollRequest->stopEvents;
    request.stopEventCount = pollRequest->stopEventCount;
    Log(kLevelInfo, u"[PrinterInit] [Open session]", kMethod);
    if (sessions_->Open(&request) == 0) {
        Log(kLevelInfo, u"[PrinterInit] [Open session] [fail]", kMethod);
        return false;
    }
    // The timeout belongs to the shared sessions_ object, so the old value is kept and put back
    // after the commands, whether they pass or fail.
    const uint32_t kept = sessions_->GetTimeout();
    sessions_->SetTimeout(kCommandTimeoutMs);
    bool passed = false;
    if (ManagePrinterPCID(&request, 1, u"[PrinterInit]") != 0) {
        bool modeAndCancel = false;
        if (ManagePrinterPCMode(&request, 1, u"[PrinterInit]") != 0) {
            // The cancel command gets 30000 ms to answer instead of 5000, and the shorter limit
            // returns right after it.
            sessions_->SetTimeout(kCancelTimeoutMs);
            modeAndCancel = SendPrinterCancelCmd(&request, u"[PrinterInit]") != 0;
            sessions_->SetTimeout(kCommandTimeoutMs);
        }
        // A set ID with a failed mode or cancel would leave the printer half taken over, so the ID
        // is taken back. The outcome of that does not alter the result.
        if (!modeAndCancel) {
            ManagePrinterPCID(&request, 0, u"[PrinterInit]");
        }
        passed = modeAndCancel;
    }
    sessions_->SetTimeout(kept);
    Log(kLevelInfo, u"[PrinterInit] [Close session]", kMethod);
    Log(kLevelInfo, sessions_->Close(&request) != 0 ? u"[Close session] [pass]" : u"[Close session] [fail]", kMethod);
    return passed;
}

// Undoes the take-over in its own session. stopEvent differs by caller: pollStop_ while polling,
// releaseAbort_ at the thread's end. withSessionLines affects the log alone.
void StatusManager::ReleasePrinter(platform::Waitable* stopEvent, const char16_t* prefix, bool withSessionLines) {
    static const char16_t* kMethod = u"quillon::StatusManager::ReleasePrinter";
    const std::u16string head(prefix);
    Log(kLevelInfo, head, kMethod);
    Log(kLevelInfo, head + u" [Open session]", kMethod);
    if (sessions_ == nullptr) {
        Log(kLevelInfo, u"[Open session] [fail]", kMethod);
        Log(kLevelInfo, u"[fail]", kMethod);
        return;
    }
    platform::Waitable* stops[] = {stopEvent};
    ComRequest request(GetLogger());
    request.sessionTimeout = kInitSessionTimeoutMs;
    request.withSession = 1;
    request.stopEvents = stops;
    request.stopEventCount = 1;
    if (sessions_->Open(&request) == 0) {
        Log(kLevelInfo, u"[Open session] [fail]", kMethod);
        Log(kLevelInfo, u"[fail]", kMethod);
        return;
    }
    if (withSessionLines) {
        Log(kLevelInfo, head + u" [Open session] [pass]", kMethod);
    }
    const uint32_t kept = sessions_->GetTimeout();
    sessions_->SetTimeout(kCommandTimeoutMs);
    // The mode goes first and the ID after it, the reverse of the take-over. The ID is unset even
    // when the mode failed, and the final line says pass when both succeeded.
    const bool mode = ManagePrinterPCMode(&request, 0, prefix) != 0;
    const bool id = ManagePrinterPCID(&request, 0, prefix) != 0;
    sessions_->SetTimeout(kept);
    if (withSessionLines) {
        Log(kLevelInfo, u"[Close session]", kMethod);
    }
    const int32_t closed = sessions_->Close(&request);
    if (withSessionLines) {
        Log(kLevelInfo, closed != 0 ? u"[Close session] [pass]" : u"[Close session] [fail]", kMethod);
    }
    Log(kLevelInfo, head + (mode && id ? u" [pass]" : u" [fail]"), kMethod);
}

// Writes one command and reads one answer in a session the caller has opened. True means that some
// text came back, not that the printer accepted the command, so callers compare the reply. On
// false, reply is left as it was.
bool StatusManager::SendCommand(ComRequest* request, const std::string& command, const char16_t* step,
                                std::string* reply) {
    static const char16_t* kMethod = u"quillon::StatusManager::SendCommand";
    const std::u16string head(step);
    uint8_t buffer[kCommandBufferSize] = {};
    const size_t length = FormatCommand(command, buffer);
    Log(kLevelInfo, head + u" [WRITE]", kMethod);
    // A command that formats to length 0 counts as a failed write and nothing is sent.
    if (length == 0 || sessions_->Write(request, buffer, static_cast<uint32_t>(length)) == 0) {
        Log(kLevelInfo, head + u" [WRITE] [fail]", kMethod);
        return false;
    }
    uint8_t answer[kReplyBufferSize];
    std::memset(answer, 0, sizeof(answer));
    uint32_t read = 0;
    Log(kLevelInfo, head + u" [READ]", kMethod);
    if (sessions_->Read(request, answer, sizeof(answer), &read) == 0 || read == 0 || answer[0] == 0) {
        Log(kLevelInfo, head + u" [READ] [fail]", kMethod);
        return false;
    }
    // An answer that fills the buffer is cut by one byte.
    if (read >= sizeof(answer)) {
        read = sizeof(answer) - 1;
    }
    // The text ends at the first zero byte, or after read bytes when there is none.
    reply->assign(reinterpret_cast<const char*>(answer), strnlen(reinterpret_cast<const char*>(answer), read));
    Log(kLevelInfo, head + u" [READ] [" + utility::ToWideString(*reply) + u"]", kMethod);
    return true;
}

int32_t StatusManager::ManagePrinterPCID(ComRequest* request, int32_t on, const char16_t* prefix) {
    static const char16_t* kMethod = u"quillon::StatusManager::ManagePrinterPCID";
    const std::u16string step = std::u16string(prefix) + (on != 0 ? u" [Set PCID]" : u" [Unset PCID]");
    std::string reply;
    if (!SendCommand(request, on != 0 ? "Ppcid;PC1;6" : "Ppcid;0", step.c_str(), &reply)) {
        Log(kLevelInfo, step + u" [fail]", kMethod);
        return 0;
    }
    if (reply == "OK") {
        Log(kLevelInfo, step + u" [pass]", kMethod);
        return 1;
    }
    // These two error replies count as success, so that firmware without the PCID command can
    // still be taken over and released.
    if (reply == "ERROR CDE" || reply == "ERROR PARAMETRES") {
        Log(kLevelInfo, step + u" [pass but not supported by FW]", kMethod);
        return 1;
    }
    Log(kLevelInfo, step + u" [fail]", kMethod);
    return 0;
}

int32_t StatusManager::ManagePrinterPCMode(ComRequest* request, int32_t on, const char16_t* prefix) {
    static const char16_t* kMethod = u"quillon::StatusManager::ManagePrinterPCMode";
    const std::u16string step = std::u16string(prefix) + (on != 0 ? u" [Set PC Mode]" : u" [Unset PC Mode]");
    std::string reply;
    // Stricter than ManagePrinterPCID: a reply other than "OK", error texts included, fails and so
    // stops the take-over.
    const bool passed = SendCommand(request, on != 0 ? "Psmgr;2" : "Psmgr;0", step.c_str(), &reply) && reply == "OK";
    Log(kLevelInfo, step + (passed ? u" [pass]" : u" [fail]"), kMethod);
    return passed ? 1 : 0;
}

int32_t StatusManager::SendPrinterCancelCmd(ComRequest* request, const char16_t* prefix) {
    static const char16_t* kMethod = u"quillon::StatusManager::SendPrinterCancelCmd";
    const std::u16string step = std::u16string(prefix) + u" [Send Printer Cancel command]";
    std::string reply;
    const bool passed = SendCommand(request, "Scs", step.c_str(), &reply) && reply == "OK";
    Log(kLevelInfo, step + (passed ? u" [pass]" : u" [fail]"), kMethod);
    return passed ? 1 : 0;
}

// ---- state publication ----

int32_t StatusManager::ChooseStateCode() {
    // The order sets the priority: supervision off (44) hides a missing trailer (50), which hides
    // an invalid status (0). jobConditions_ is read below, so the caller must hold
    // publicationLock_.
    if (supervision_ == 0) {
        return 44;
    }
    if (statusState_ == 0) {
        return 50;
    }
    if (current_.valid == 0) {
        return 0;
    }
    bool jobs[16];
    for (int i = 0; i < 16; ++i) {
        jobs[i] = jobConditions_[i];
    }
    return ChooseOnlineStateCode(current_, jobs, optionsChanged_ != 0);
}

// Sends the state when it differs from the published one or when a new client waits for it.
// published_ moves on when a client has accepted the record, so a status change that was refused
// or unanswered is found and sent again in the next cycle.
void StatusManager::PublishState() {
    criticalsection::AutoCriticalSection guard(&publicationLock_);
    const int32_t code = ChooseStateCode();
    if (code == 44 || code == 0) {
        checkpoint_.ResetPersistenceCounters();
    }
    bool changed = supervision_ != publishedSupervision_;
    // With supervision off on both sides nothing else is compared, so status bytes and job
    // conditions cause no sending.
    if (!changed && supervision_ == 1) {
        changed = statusState_ != publishedStatusState_ || current_.valid != published_.valid ||
                  utility::IsStatusChanged(published_.rawStatus.data(), current_) != 0 || optionsChanged_ != 0 ||
                  jobConditions_ != publishedJobConditions_;
    }
    if (changed) {
        // Sent with an answer, the record also serves a new client that waits for this printer's state.
        const bool newClient = notifier_->IsNewClient(centrepipes::kClientKindPrinterMessages);
        const int32_t result = SendState(code);
        if (newClient && result != -1) {
            notifier_->ResetNewClient(centrepipes::kClientKindPrinterMessages);
        }
        if (result == 1) {
            publishedSupervision_ = supervision_;
            publishedStatusState_ = statusState_;
            // The assignment would also copy current_'s logger, so published_'s own is put back.
            ILogger* logger = published_.logger;
            published_ = current_;
            published_.logger = logger;
            // Delivering 46 is what ends the option change. If another code was chosen, the flag
            // stays and a record goes out again in the next cycle.
            if (code == 46) {
                optionsChanged_ = 0;
            }
        }
        // Copied whatever the result, so a change in the job conditions alone causes one send,
        // while a status change repeats until it is accepted.
        publishedJobConditions_ = jobConditions_;
    } else if (notifier_->IsNewClient(centrepipes::kClientKindPrinterMessages)) {
        // Answered at all (taken or refused), the new client has had its state: the mark goes, so a client of
        // the other kind alone does not bring a resend every cycle. Without an answer it is tried again.
        if (SendState(code) != -1) {
            notifier_->ResetNewClient(centrepipes::kClientKindPrinterMessages);
        }
    }
}

} // namespace quillon
