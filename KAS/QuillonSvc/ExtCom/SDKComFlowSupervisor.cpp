/*
 * Answers one client action per connection on a printer's pipe. ThreadProcessing opens the
 * printer's events, decodes the first record, picks a handler by its action and sends the same
 * record back with the outcome; reads and writes exchange further records in between. Handlers
 * build a ComRequest whose stop events can end a printer exchange early, and all but the
 * supervision switch ask Available before they reach the printer. ClientFlowEvents shares the two
 * events of a printer ID through a locked table of weak references. The cancel event has to
 * outlive the requests that point to it.
 */
#include "ExtCom/SDKComFlowSupervisor.h"

#include "BidiCom/IBidiCom.h"
#include "ExtCom/CallerAccess.h"
#include "ExtCom/FlowSupport.h"
#include "Logger/LogLevel.h"
#include "PipeListener/IPipeListener.h"
#include "Printer/PrinterInstance.h"
#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/PrinterInfoServices.h"
#include "PrinterInfo/RibbonTypeManager.h"
#include "StatusManager/IStatusManager.h"
#include "Utility/SpoolerUtility.h"
#include "Utility/TextUtility.h"

#include "platform/Event.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <cstring>
#include <new>
#include <vector>

namespace quillon {

namespace {

constexpr const char16_t* kProcessing = u"quillon::SDKComFlowSupervisor::ThreadProcessing";
// Refresh uses this fixed limit for its exchanges instead of the time-out in the client's record.
constexpr uint32_t kRefreshTimeoutMs = 2000;

using flow::IsSignalled;
using flow::TimeoutScope;

// Doubles as the check of the action: ThreadProcessing drops a record for which this returns null.
// A new action therefore needs a text here as well as a case in the switch there.
const char16_t* ActionText(int32_t action) {
    switch (action) {
    case kSdkActionOpenSession:
        return u"request opening of session";
    case kSdkActionCloseSession:
        return u"request closing of session";
    case kSdkActionRead:
        return u"read action";
    case kSdkActionWrite:
        return u"write action";
    case kSdkActionReadStatus:
        return u"readstatus action";
    case kSdkActionEnableSupervision:
        return u"request enable supervision";
    case kSdkActionDisableSupervision:
        return u"request disable supervision";
    case kSdkActionCheckService:
        return u"check if service is available";
    case kSdkActionRefresh:
        return u"request the refreshing of information";
    default:
        return nullptr;
    }
}

} // namespace

// Copies units up to the first zero and returns false, with an empty suffix, at the first unit
// outside letters, digits, underscore and hyphen. "job-7" passes as it is, while "a.b" is refused
// and leaves nothing of the "a" behind. An empty suffix passes too.
bool ClientSuffixText(const centrepipes::SDKComMessage& message, std::string* suffix) {
    suffix->clear();
    // The last unit is always taken as the terminator, whatever the client put there.
    for (size_t i = 0; i + 1 < kSdkSuffixUnits; ++i) {
        const char16_t c = message.clientSuffix[i];
        if (c == 0) {
            break;
        }
        const bool allowed =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!allowed) {
            suffix->clear();
            return false;
        }
        // The cast loses nothing, because the check above lets only ASCII through.
        suffix->push_back(static_cast<char>(c));
    }
    return true;
}

// Both events sit in one object so that a single shared pointer keeps them alive together.
struct ClientFlowEvents::Pair {
    std::unique_ptr<platform::Event> supervision;
    std::unique_ptr<platform::Event> offline;
};

namespace {

// Returns a pair even when an event could not be created; its member is then null, and the callers
// test both.
std::shared_ptr<ClientFlowEvents::Pair> OpenPair(const std::string& id) {
    auto pair = std::make_shared<ClientFlowEvents::Pair>();
    pair->supervision = platform::Event::Create("Local\\SUPENABLED" + id, true, true);
    pair->offline = platform::Event::Create("Local\\OFFLINE" + id, true, true);
    return pair;
}

// The kept events by printer ID; an entry lives as long as a broker (or a flow that shares it) holds it.
std::mutex& KeptLock() {
    // A local static is built on first use and its construction is thread-safe, so the lock is
    // ready for whichever thread comes first.
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::weak_ptr<ClientFlowEvents::Pair>>& Kept() {
    static std::map<std::string, std::weak_ptr<ClientFlowEvents::Pair>> kept;
    return kept;
}

// The caller must hold KeptLock, since this both reads and changes the table. Returns null when
// the ID has no entry or the last owner of its pair is gone.
std::shared_ptr<ClientFlowEvents::Pair> KeptPairNoLock(const std::string& id) {
    auto& kept = Kept();
    auto found = kept.find(id);
    if (found == kept.end()) {
        return nullptr;
    }
    // Taking a strong reference first keeps the pair alive from here to the caller, even if its
    // last other owner lets go meanwhile.
    std::shared_ptr<ClientFlowEvents::Pair> pair = found->second.lock();
    if (!pair) {
        kept.erase(found);
    }
    return pair;
}

} // namespace

ClientFlowEvents::ClientFlowEvents() = default;
ClientFlowEvents::~ClientFlowEvents() = default;

// Returns the shared pair of a printer ID, opening it if nobody holds one. The caller must hold on
// to the result, because the table has only a weak reference and the pair dies with its last
// owner.
std::shared_ptr<ClientFlowEvents::Pair> ClientFlowEvents::Keep(const std::u16string& printerId) {
    const std::string id = utility::ToNarrowString(printerId);
    // Held from the lookup to the insertion, so two threads asking for the same ID cannot each
    // open and enter a pair.
    std::lock_guard<std::mutex> guard(KeptLock());
    std::shared_ptr<Pair> pair = KeptPairNoLock(id);
    if (pair) {
        return pair;
    }
    pair = OpenPair(id);
    // A half-opened pair is not entered in the table, so a later call tries again from the start.
    if (pair->supervision == nullptr || pair->offline == nullptr) {
        return nullptr;
    }
    Kept()[id] = pair;
    return pair;
}

// Joins the pair kept for this printer, or opens one of its own that is not entered in the table.
// On false the object may still hold a pair with a null event, which the signalled tests below
// read as signalled.
bool ClientFlowEvents::Open(const std::u16string& printerId) {
    const std::string id = utility::ToNarrowString(printerId);
    {
        std::lock_guard<std::mutex> guard(KeptLock());
        events_ = KeptPairNoLock(id);
    }
    if (!events_) {
        events_ = OpenPair(id);
    }
    return events_->supervision != nullptr && events_->offline != nullptr;
}

void ClientFlowEvents::Close() {
    events_.reset();
}

platform::Event* ClientFlowEvents::Supervision() const {
    return events_ ? events_->supervision.get() : nullptr;
}

platform::Event* ClientFlowEvents::Offline() const {
    return events_ ? events_->offline.get() : nullptr;
}

// A missing event counts as signalled, so a flow whose events were not opened is treated as cut
// off from its printer rather than free to use it.
bool ClientFlowEvents::SupervisionSignalled() const {
    platform::Event* event = Supervision();
    return event == nullptr || event->IsSignalled();
}

bool ClientFlowEvents::OfflineSignalled() const {
    platform::Event* event = Offline();
    return event == nullptr || event->IsSignalled();
}

SDKComFlowSupervisor::SDKComFlowSupervisor(ILogger* logger) : GenericComFlowSupervisor(logger) {
    LogLifecycle(u"SDKComFlowSupervisor", u"Creating", u"quillon::SDKComFlowSupervisor::SDKComFlowSupervisor");
}

SDKComFlowSupervisor::~SDKComFlowSupervisor() {
    LogLifecycle(u"SDKComFlowSupervisor", u"Destructing", u"quillon::SDKComFlowSupervisor::~SDKComFlowSupervisor");
    // A flow waiting for the client's next record ends at once instead of after the listener's time-out.
    StopRunningListener();
    EndFlow();
}

// Because a missing supervision event counts as signalled, a flow that could not open it gets
// false here as well. The offline event is not looked at.
bool SDKComFlowSupervisor::Available() const {
    // Without a status manager nobody supervises the printer: it is not offered to clients.
    return statusManager_ != nullptr && communication_ != nullptr && printer_ != nullptr &&
           !events_.SupervisionSignalled();
}

// Fills the member array rather than a local one, so the pointer stored in the request stays valid
// after this returns. The cancel event comes last and is left out by a count of 3 when there is
// none. Calling this again overwrites the array for earlier requests too.
void SDKComFlowSupervisor::UseAbortEvents(ComRequest* request) {
    abortEvents_ = {FlowStopEvent(), events_.Supervision(), events_.Offline(), cancelEvent_.get()};
    abortCount_ = cancelEvent_ != nullptr ? 4 : 3;
    request->stopEvents = abortEvents_.data();
    request->stopEventCount = abortCount_;
}

// Leaves the cancel event out: it tells whether the service or the printer has withdrawn, not
// whether the client gave up.
bool SDKComFlowSupervisor::AbortSignalled() const {
    return IsSignalled(FlowStopEvent()) || events_.SupervisionSignalled() || events_.OfflineSignalled();
}

void SDKComFlowSupervisor::UseSessionOf(ComRequest* request, const centrepipes::SDKComMessage& message) {
    request->session = message.session;
    request->withSession = static_cast<uint32_t>(message.withSession);
    request->sessionTimeout = message.sessionTimeout;
    UseAbortEvents(request);
}

// The error code is forced to 0 on success, so a caller may pass a leftover value without it
// reaching the client.
void SDKComFlowSupervisor::SetOutcome(centrepipes::SDKComMessage& message, bool passed, int32_t errorCode) {
    message.result = passed ? 1 : 0;
    message.errorCode = passed ? 0 : errorCode;
}

// Also clears the piece count and the total, so a failed read does not announce data that will not
// follow.
void SDKComFlowSupervisor::FailTransfer(centrepipes::SDKComMessage& message, int32_t errorCode) {
    SetOutcome(message, false, errorCode);
    message.chunkCount = 0;
    message.totalSize = 0;
}

// The extra text is printed before the suffix although it is the second parameter: " [pass]" with
// " [Send iteration buffer]" gives "[read action] [Send iteration buffer] [pass]".
void SDKComFlowSupervisor::LogAction(const char16_t* suffix, const char16_t* extra) {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [SDKComFlowSupervisor] [Receive] [%s]%s%s [Printer instance: \"%s\"] {%s}", kLevelDebug,
                         actionText_, extra, suffix, printerName_, kProcessing);
    }
}

// A partial write counts as a failure, as the client needs whole records. The listener must not be
// null; ThreadProcessing checks that before anything else.
bool SDKComFlowSupervisor::SendRecord(const centrepipes::SDKComMessage& message) {
    uint8_t bytes[kSdkMessageSize];
    message.Encode(bytes);
    int written = 0;
    return listener_->Write(bytes, static_cast<int>(kSdkMessageSize), &written) == 1 &&
           written == static_cast<int>(kSdkMessageSize);
}

// Leaves the caller's record untouched when the read fails or comes up short.
bool SDKComFlowSupervisor::ReceiveRecord(centrepipes::SDKComMessage* message) {
    uint8_t bytes[kSdkMessageSize];
    int got = 0;
    if (listener_->Read(bytes, static_cast<int>(kSdkMessageSize), &got) != 1 ||
        got != static_cast<int>(kSdkMessageSize)) {
        return false;
    }
    *message = centrepipes::SDKComMessage::Decode(bytes);
    return true;
}

void SDKComFlowSupervisor::ThreadProcessing() {
    if (listener_ == nullptr) {
        return;
    }
    // Without a printer the events stay closed and Available refuses, but the client still gets a
    // proper answer.
    if (printer_ != nullptr) {
        printerName_ = printer_->GetName();
        events_.Open(printer_->GetPrinterId());
    }
    centrepipes::SDKComMessage message;
    // An incomplete record or an unknown action gets no answer: the block is skipped and the
    // connection just ends.
    if (ReceiveRecord(&message) && (actionText_ = ActionText(message.action)) != nullptr) {
        LogAction(u"");
        std::string suffix;
        if (!ClientSuffixText(message, &suffix)) {
            // The suffix becomes part of an event name: only a terminated, plain one is accepted.
            LogAction(u" [refused client suffix]");
            message.result = 0;
            message.errorCode = kSdkErrorFailed;
        } else {
            // With no suffix, cancelEvent_ stays null and UseAbortEvents hands over three events
            // instead of four.
            if (!suffix.empty()) {
                cancelEvent_ = platform::Event::Open("Global\\KyvSDKSE" + suffix);
            }
            switch (message.action) {
            case kSdkActionOpenSession:
                OpenSession(message);
                break;
            case kSdkActionCloseSession:
                CloseSession(message);
                break;
            case kSdkActionRead:
                ReadData(message);
                break;
            case kSdkActionWrite:
                WriteData(message);
                break;
            case kSdkActionReadStatus:
                ReadStatus(message);
                break;
            case kSdkActionEnableSupervision:
                ChangeSupervision(message, 1);
                break;
            case kSdkActionDisableSupervision:
                ChangeSupervision(message, 0);
                break;
            case kSdkActionCheckService:
                message.result = Available() ? 1 : 0;
                message.errorCode = Available() ? 0 : kSdkErrorNotAvailable;
                break;
            // Only the refresh action can arrive here, because ActionText has already turned away
            // unknown values.
            default:
                Refresh(message);
                break;
            }
            cancelEvent_.reset();
        }
        // The handler worked on the received record itself, so fields it did not set go back to
        // the client as they came.
        LogAction(u" [Send result]");
        LogAction(SendRecord(message) ? u" [Send result] [pass]" : u" [Send result] [fail]");
    }
    cancelEvent_.reset();
    events_.Close();
    listener_->Stop();
}

void SDKComFlowSupervisor::OpenSession(centrepipes::SDKComMessage& message) {
    if (!Available()) {
        SetOutcome(message, false, kSdkErrorNotAvailable);
        return;
    }
    // Every path from here has to reach the matching SetPending(0); the refusal above returns
    // before the mark is set.
    SetPending(1);
    ComRequest request(GetLogger());
    request.spoolerJob = 0;
    request.withSession = static_cast<uint32_t>(message.withSession);
    request.sessionTimeout = message.sessionTimeout;
    request.clientProcess = ClientProcessId();
    UseAbortEvents(&request);
    request.error = kComErrorNone;
    if (communication_->Open(&request) == 0) {
        message.result = 0;
        message.errorCode = request.error;
    } else if (AbortSignalled()) {
        // The printer left the clients while the session opened: give it back before saying so. The abort
        // events that are signalled now would end the closing exchange itself, so only the stop event counts.
        platform::Waitable* stop[1] = {FlowStopEvent()};
        // The local array has to live until Close returns, which is why both stay in this block.
        request.stopEvents = stop;
        request.stopEventCount = 1;
        communication_->Close(&request);
        message.result = 0;
        message.errorCode = kSdkErrorNotAvailable;
    } else {
        message.result = 1;
        // Only a successful opening changes the session field; after a failure it still holds what
        // the client sent.
        message.session = request.session;
        message.errorCode = 0;
    }
    cancelEvent_.reset();
    SetPending(0);
}

// Closes the session named in the client's record, not one remembered by this object, as each
// connection serves a single action.
void SDKComFlowSupervisor::CloseSession(centrepipes::SDKComMessage& message) {
    if (!Available()) {
        SetOutcome(message, false, kSdkErrorNotAvailable);
        return;
    }
    SetPending(1);
    ComRequest request(GetLogger());
    UseSessionOf(&request, message);
    {
        // The inner block ends the time-out scope as soon as the exchange is over, before the flow
        // reports itself idle.
        TimeoutScope timeout(communication_, static_cast<uint32_t>(message.timeout));
        if (communication_->Close(&request) != 0) {
            SetOutcome(message, true, 0);
        } else {
            SetOutcome(message, false, request.error);
        }
    }
    // The abort array holds a plain pointer to this event, so it may be released only after the
    // last exchange that uses the request.
    cancelEvent_.reset();
    SetPending(0);
}

// Reads up to totalSize bytes from the printer in one exchange, then passes them to the client
// piece by piece, waiting for a record after each piece. The size is checked first because it
// decides the allocation.
void SDKComFlowSupervisor::ReadData(centrepipes::SDKComMessage& message) {
    if (message.totalSize < 0 || message.totalSize > kSdkMaxTransferSize) {
        LogAction(u" [refused total size]");
        FailTransfer(message, kSdkErrorFailed);
        return;
    }
    if (!Available()) {
        FailTransfer(message, kSdkErrorNotAvailable);
        return;
    }
    const uint32_t wanted = static_cast<uint32_t>(message.totalSize);
    std::vector<uint8_t> buffer;
    try {
        // The spare byte keeps the buffer from being empty, so data() is a usable pointer even
        // when the client asks for 0 bytes.
        buffer.assign(static_cast<size_t>(wanted) + 1, 0);
    } catch (const std::bad_alloc&) {
        FailTransfer(message, kSdkErrorFailed);
        return;
    }
    SetPending(1);
    ComRequest request(GetLogger());
    UseSessionOf(&request, message);
    uint32_t count = 0;
    bool read = false;
    {
        TimeoutScope timeout(communication_, static_cast<uint32_t>(message.timeout));
        read = communication_->Read(&request, buffer.data(), wanted, &count) != 0;
    }
    // The printer exchange is finished here; what follows concerns only the client, so a slow
    // client does not keep the flow marked as pending.
    cancelEvent_.reset();
    SetPending(0);
    if (!read) {
        FailTransfer(message, request.error);
        return;
    }
    // Guards the copies below against a reported count larger than the buffer was sized for.
    count = std::min(count, wanted);
    message.result = 1;
    message.errorCode = 0;
    // Rounds up: a count equal to the capacity gives 1 piece, one byte more gives 2. A count of 0
    // gives 0 pieces, the loop is skipped and the final record alone reports success.
    message.chunkCount = static_cast<int32_t>((count + kSdkChunkCapacity - 1) / kSdkChunkCapacity);
    message.totalSize = static_cast<int32_t>(count);
    // Kept aside because each acknowledgement overwrites the whole record, including this field.
    const int32_t chunkCount = message.chunkCount;
    bool chained = true;
    for (uint32_t offset = 0; offset < count; offset += static_cast<uint32_t>(kSdkChunkCapacity)) {
        const uint32_t slice = std::min<uint32_t>(static_cast<uint32_t>(kSdkChunkCapacity), count - offset);
        // Every piece carries the read's own figures, whatever the client's acknowledgement held.
        message.action = kSdkActionRead;
        message.chunkCount = chunkCount;
        message.totalSize = static_cast<int32_t>(count);
        message.result = 1;
        message.errorCode = 0;
        // Clears the rest of the data area, so a short last piece does not carry bytes of an
        // earlier record.
        message.data.fill(0);
        std::memcpy(message.data.data(), buffer.data() + offset, slice);
        message.chunkSize = static_cast<int32_t>(slice);
        LogAction(u"", u" [Send iteration buffer]");
        const bool sent = SendRecord(message);
        LogAction(sent ? u" [pass]" : u" [fail]", u" [Send iteration buffer]");
        if (!sent) {
            chained = false;
            break;
        }
        LogAction(u"", u" [Wait iteration result]");
        // Only the arrival of a full record counts as an acknowledgement; its result field is not
        // examined.
        const bool acknowledged = ReceiveRecord(&message);
        LogAction(acknowledged ? u" [pass]" : u" [fail]", u" [Wait iteration result]");
        if (!acknowledged) {
            chained = false;
            break;
        }
    }
    // The final record is the last acknowledgement with the outcome of the whole read.
    message.action = kSdkActionRead;
    message.chunkCount = chunkCount;
    message.totalSize = static_cast<int32_t>(count);
    // After a broken chain the count and total keep the read's figures, unlike in FailTransfer,
    // and ThreadProcessing still tries to send this record.
    message.result = chained ? 1 : 0;
    message.errorCode = chained ? 0 : kSdkErrorFailed;
}

// Collects the client's pieces in memory and writes to the printer in one exchange afterwards, so
// a chain that breaks off or is refused sends nothing to the printer. The first piece comes inside
// the request record itself.
void SDKComFlowSupervisor::WriteData(centrepipes::SDKComMessage& message) {
    if (!Available()) {
        SetOutcome(message, false, kSdkErrorNotAvailable);
        return;
    }
    // Nothing is allocated for a total the service would not accept.
    const int32_t total = message.totalSize;
    // The total is taken from the first record and fixes the buffer size; later records cannot
    // enlarge it.
    if (total < 0 || total > kSdkMaxTransferSize) {
        LogAction(u" [refused total size]");
        message.result = 0;
        message.errorCode = kSdkErrorFailed;
        return;
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        message.result = 0;
        message.errorCode = kSdkErrorFailed;
        return;
    }
    // A chain never has more pieces than the largest total needs.
    constexpr int32_t kMaxChunks = kSdkMaxTransferSize / static_cast<int32_t>(kSdkChunkCapacity);
    size_t received = 0;
    // Number of the piece in hand, starting at 1. With a chunkCount of 3, pieces 1 and 2 are
    // acknowledged in the loop; after piece 3 the index is 4 and the loop ends, so the final
    // answer serves as its acknowledgement.
    int32_t index = 1;
    bool failed = false;
    bool refused = false;
    bool supervisionLost = false;
    if (message.chunkCount >= 1) {
        while (true) {
            // Tested again for each piece, because a client may take long between records and
            // supervision can be switched off meanwhile.
            if (events_.SupervisionSignalled()) {
                supervisionLost = true;
                break;
            }
            // Order matters: the negative test comes before the casts to an unsigned type, and the
            // capacity test keeps the sum small enough not to wrap. A chunk that exactly fills the
            // buffer is accepted.
            if (message.chunkCount > kMaxChunks || message.chunkSize < 0 ||
                static_cast<size_t>(message.chunkSize) > kSdkChunkCapacity ||
                received + static_cast<size_t>(message.chunkSize) > buffer.size()) {
                LogAction(u" [refused chunk]");
                refused = true;
                break;
            }
            std::memcpy(buffer.data() + received, message.data.data(), static_cast<size_t>(message.chunkSize));
            received += static_cast<size_t>(message.chunkSize);
            ++index;
            if (index > message.chunkCount) {
                break;
            }
            message.result = 1;
            LogAction(u"", u" [Send iteration result]");
            if (!SendRecord(message)) {
                LogAction(u" [fail]", u" [Send iteration result]");
                failed = true;
                break;
            }
            LogAction(u"", u" [Wait next iteration result]");
            // The new record replaces the old one completely, so the piece count and size tested
            // in the next round are the client's latest.
            if (!ReceiveRecord(&message)) {
                LogAction(u" [fail]", u" [Wait next iteration result]");
                failed = true;
                break;
            }
            // The answer is built from this record, so its action is set back to write whatever
            // the client put there.
            message.action = kSdkActionWrite;
        }
    }
    // Kept apart from the other failures because the client gets a different code: the printer is
    // unavailable, not the transfer faulty.
    if (supervisionLost) {
        message.result = 0;
        message.errorCode = kSdkErrorNotAvailable;
        return;
    }
    if (failed || refused) {
        message.result = 0;
        message.errorCode = kSdkErrorFailed;
        return;
    }
    SetPending(1);
    ComRequest request(GetLogger());
    // After several pieces this is the last record received, so its session and time-out fields
    // are the ones that count, not those of the first.
    UseSessionOf(&request, message);
    {
        TimeoutScope timeout(communication_, static_cast<uint32_t>(message.timeout));
        if (communication_->Write(&request, buffer.data(), static_cast<uint32_t>(buffer.size())) != 0) {
            SetOutcome(message, true, 0);
        } else {
            SetOutcome(message, false, request.error);
        }
    }
    cancelEvent_.reset();
    SetPending(0);
}

// Does not mark the flow as pending. The session field of the answer is the one found in the
// status, not the one the client sent.
void SDKComFlowSupervisor::ReadStatus(centrepipes::SDKComMessage& message) {
    if (!Available()) {
        SetOutcome(message, false, kSdkErrorNotAvailable);
        return;
    }
    ComRequest request(GetLogger());
    // Only the stop and cancel events can end this exchange; the supervision and offline events
    // are left out. The array is local and must outlive the call below.
    platform::Waitable* events[2] = {FlowStopEvent(), cancelEvent_.get()};
    request.stopEvents = events;
    request.stopEventCount = cancelEvent_ != nullptr ? 2 : 1;
    PrinterStatus status(GetLogger());
    communication_->ReadStatus(&request, &status, 0, message.force, message.retry);
    // Copied before the validity test, so the raw bytes go back with a failed answer too.
    std::copy(status.rawStatus.begin(), status.rawStatus.end(), message.rawStatus.begin());
    message.session = status.session;
    if (status.valid == 0) {
        message.result = 0;
        message.errorCode = kSdkErrorNoStatus;
    } else {
        message.result = 1;
        message.errorCode = 0;
    }
}

// Available is not asked here: it is false while the supervision event is signalled, and would
// then refuse the very request that switches supervision on.
void SDKComFlowSupervisor::ChangeSupervision(centrepipes::SDKComMessage& message, int enable) {
    // Switching supervision changes the printer for every user: only root, the service's own user and the
    // printer administrators may.
    const uint32_t caller = listener_->GetClientUserId();
    if (!MaySwitchSupervision(caller)) {
        if (GetLogger() != nullptr) {
            GetLogger()->Log(u"[%s] [SDKComFlowSupervisor] [Receive] [%s] [refused caller] [%u] [Printer instance: "
                             u"\"%s\"] {%s}",
                             kLevelInfo, actionText_, caller, printerName_, kProcessing);
        }
        SetOutcome(message, false, kSdkErrorFailed);
        return;
    }
    SetPending(1);
    // The null test has to come first, since nothing earlier in this handler has checked the
    // printer.
    const bool changed = printer_ != nullptr && utility::SetPrinterBidi(printer_->GetName(), enable) != 0;
    message.result = changed ? 1 : 0;
    message.errorCode = changed ? 0 : kSdkErrorFailed;
    SetPending(0);
}

// Opens a session of its own, reads the information the selector names, publishes it and closes
// the session again. The result is set to 1 once the session is open, and the branches below take
// it back only when they find an abort.
void SDKComFlowSupervisor::Refresh(centrepipes::SDKComMessage& message) {
    if (!Available()) {
        SetOutcome(message, false, kSdkErrorNotAvailable);
        return;
    }
    SetPending(1);
    const int32_t selector = message.refreshSelector;
    const char16_t* what = nullptr;
    switch (selector) {
    case kSdkRefreshCleaning:
        what = u" [cleaning]";
        break;
    case kSdkRefreshPrinter:
        what = u" [printer]";
        break;
    case kSdkRefreshRibbon:
        what = u" [ribbon]";
        break;
    case kSdkRefreshStandby:
        what = u" [standby]";
        break;
    default:
        // Nothing to refresh: the record goes back as it came.
        SetPending(0);
        return;
    }
    LogAction(u"", what);
    ComRequest request(GetLogger());
    request.clientProcess = ClientProcessId();
    UseAbortEvents(&request);
    // A failed opening leaves nothing to close, so Close is called only in the other branch.
    if (communication_->Open(&request) == 0) {
        message.result = 0;
        message.errorCode = request.error;
    } else {
        message.result = 1;
        message.session = request.session;
        utility::IPrinterDataPublisher* publisher = utility::ServicePrinterDataPublisher();
        {
            TimeoutScope timeout(communication_, kRefreshTimeoutMs);
            // Opening may have taken a while, so the events are looked at again before the first
            // reading starts.
            if (AbortSignalled()) {
                message.result = 0;
                message.errorCode = kSdkErrorNotAvailable;
            } else if (selector == kSdkRefreshCleaning) {
                utility::GetPrinterInfo(&request, GetLogger(), printer_, communication_, 1, publisher);
                // Cleaning takes two readings; this check between them avoids starting the second
                // for a printer that has withdrawn.
                if (AbortSignalled()) {
                    message.result = 0;
                    message.errorCode = kSdkErrorNotAvailable;
                } else {
                    utility::GetCleaningInfo(GetLogger(), printer_, communication_, &request, publisher);
                    message.errorCode = 0;
                }
            } else if (selector == kSdkRefreshPrinter) {
                utility::GetPrinterInfo(&request, GetLogger(), printer_, communication_, 0, publisher);
                message.errorCode = 0;
            } else if (selector == kSdkRefreshRibbon) {
                // Starting values for the case that the ribbon type is not determined;
                // ManageRibbonType gets their addresses, and GetRibbonInfo below depends on both,
                // so the two calls cannot change places.
                int known = 0;
                int type = -1;
                std::unique_ptr<utility::IDriverRibbonSettings> settings =
                    utility::BuildDriverRibbonSettings(GetLogger(), printer_);
                utility::ManageRibbonType(GetLogger(), printer_, communication_, &request, false, &known, &type,
                                          settings.get());
                if (AbortSignalled()) {
                    message.result = 0;
                    message.errorCode = kSdkErrorNotAvailable;
                } else {
                    utility::GetRibbonInfo(GetLogger(), printer_, communication_, &request, type, known, 0, publisher);
                    message.errorCode = 0;
                }
            } else {
                utility::GetStandbyInfo(GetLogger(), printer_, communication_, &request, publisher);
                message.errorCode = 0;
            }
        }
        // Stands outside the time-out scope and after all branches, so the session is closed after
        // an abort as well.
        communication_->Close(&request);
    }
    cancelEvent_.reset();
    SetPending(0);
}

} // namespace quillon
