/*
 * Lets several clients share one printer link by keeping at most one session on the printer, whose
 * number is read back from the printer's status rather than taken from memory. Open takes a free
 * printer by a session command, Write and the reads check that the status still shows the caller's
 * number, and Close writes the free number. These operations first end a session that timed out or
 * whose client is gone. They hold lock_ throughout, and the NoLock methods expect the caller to
 * hold it. The reply to a printer reset is set aside so that its client can still fetch it.
 */
#include "ComSession/ComSessionManager.h"

#include "BidiCom/PrinterCommand.h"
#include "Logger/ILogger.h"
#include "Logger/LogLevel.h"
#include "Printer/PrinterDataNames.h"
#include "Printer/PrinterInstance.h"
#include "BidiCom/IStatusReaderManager.h"
#include "Utility/PrinterHandleGuard.h"

#include "criticalsection/AutoCriticalSection.h"
#include "platform/PrinterApi.h"
#include "printerstatus/RawStatus.h"
#include "printerstatus/ReadTime.h"
#include "centrepipes/LittleEndian.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace quillon {

namespace {

const char16_t* const kOpen = u"quillon::ComSessionManager::Open";
const char16_t* const kClose = u"quillon::ComSessionManager::Close";
const char16_t* const kWrite = u"quillon::ComSessionManager::Write";
const char16_t* const kRead = u"quillon::ComSessionManager::Read";
const char16_t* const kReadWithStatus = u"quillon::ComSessionManager::ReadWithStatus";
const char16_t* const kSetSession = u"quillon::ComSessionManager::SetSessionID";
const char16_t* const kTimeout = u"quillon::ComSessionManager::ManageSessionTimeout";

// The session counter in the spooler's data of the printer.
const char16_t* const kSessionIdValue = u"SessionID";
const char16_t* const kRawDatatype = u"RAW";

// Compares the whole text, so the reply must end in a zero byte; callers zero their buffer and let
// the link fill one byte less than its size.
bool ReplyIs(const uint8_t* reply, const char* text) {
    return std::strcmp(reinterpret_cast<const char*>(reply), text) == 0;
}

// The printer's reset, ESC "Srs" CR, as a client writes it.
bool IsResetCommand(const uint8_t* bytes, uint32_t count) {
    static const char kReset[] = "\x1bSrs\r";
    return bytes != nullptr && count == sizeof(kReset) - 1 && std::memcmp(bytes, kReset, count) == 0;
}

} // namespace

ComSessionManager::ComSessionManager(ILogger* logger, std::unique_ptr<IBidiCom> link, PrinterInstance* printer,
                                     IStatusReaderManager* statusReader)
    : logger_(logger), printer_(printer), link_(std::move(link)), statusReader_(statusReader) {
    Log(kLevelInfo, u"[Creating]", u"quillon::ComSessionManager::ComSessionManager");
}

ComSessionManager::~ComSessionManager() {
    Log(kLevelInfo, u"[Destructing]", u"quillon::ComSessionManager::~ComSessionManager");
    link_.reset();
}

// Builds the format around action, so args must match the placeholders in action in number and
// type; they are passed after the level and before the printer's name and the method.
template <typename... Args>
void ComSessionManager::Log(const char16_t* level, const char16_t* action, const char16_t* method,
                            const Args&... args) const {
    if (logger_ == nullptr || !logger_->IsEnabled()) {
        return;
    }
    const std::u16string format =
        std::u16string(u"[%s] [ComSessionManager] ") + action + u" [Printer instance: \"%s\"] {%s}";
    const char16_t* name = printer_ != nullptr ? printer_->GetName().c_str() : u"";
    logger_->Log(format.c_str(), level, args..., name, method);
}

void ComSessionManager::SetClock(MonotonicClock clock) {
    criticalsection::AutoCriticalSection guard(&lock_);
    clock_ = std::move(clock);
}

int64_t ComSessionManager::NowMs() const {
    if (clock_) {
        return clock_();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t ComSessionManager::ReadTimeMs(const PrinterStatus& status) const {
    // The record carries the system time of its reading; its age on that clock is moved onto the monotonic
    // one, so a change of the system time never makes a session older or younger.
    const int64_t now = NowMs();
    // File times count 100 ns steps, hence the 10000 per millisecond: a reading 50,000,000 steps
    // old is placed 5000 ms before now. A record without a time, or one dated at or after the
    // present, counts as read now.
    const uint64_t fileNow = printerstatus::CurrentFileTime();
    if (status.readTime == 0 || status.readTime >= fileNow) {
        return now;
    }
    return now - static_cast<int64_t>((fileNow - status.readTime) / 10000);
}

// The switch is looked at by Open alone, so turning it off leaves a running session usable.
// Turning it on drops the session time-out; a session whose client process ended is still cleaned
// up.
int32_t ComSessionManager::EnableCommunication(ComRequest*, int32_t enable) {
    criticalsection::AutoCriticalSection guard(&lock_);
    communicationEnabled_ = enable != 0 ? 1 : 0;
    if (communicationEnabled_ != 0) {
        sessionTimeout_ = 0;
    }
    return 1;
}

int32_t ComSessionManager::GetCurrentSessionNoLock(ComRequest* request, int32_t* session, bool* claimed) {
    PrinterStatus status(logger_);
    ReadStatus(request, &status, 0, 1, 1);
    if (status.valid == 0) {
        *session = 0;
        *claimed = false;
        return 0;
    }
    *session = status.session;
    *claimed = printerstatus::IsClaimFlagSet(status.rawStatus);
    return 1;
}

// A reset ends the session on the printer, so the usual ownership test would refuse its own client
// the reply; the remembered number recognises that client instead. resetSession_ is 0 while no
// reset is pending.
bool ComSessionManager::IsResetClient(const ComRequest& request) const {
    return request.withSession != 0 && resetSession_ != 0 && request.session == resetSession_;
}

bool ComSessionManager::ReadsResetReplyNoLock(const ComRequest& request) {
    return IsResetClient(request);
}

void ComSessionManager::ForgetResetNoLock() {
    resetSession_ = 0;
    resetReplyKept_ = false;
    resetReplyResult_ = 0;
    resetReply_.clear();
    resetReplyStatus_.reset();
}

// Called before another command is written: the reset's reply is still waiting on the link and
// would otherwise be read as that command's reply. It is fetched once and kept with its result and
// status until its client reads, writes or closes.
void ComSessionManager::KeepResetReplyNoLock(ComRequest* request) {
    if (resetSession_ == 0 || resetReplyKept_) {
        return;
    }
    Log(kLevelInfo, u"[READ] [reply to the reset of session %d, kept for its client]", kRead, resetSession_);
    resetReply_.assign(kReplyBufferSize, 0);
    uint32_t count = 0;
    resetReplyStatus_ = std::make_unique<PrinterStatus>(logger_);
    resetReplyResult_ =
        link_->ReadWithStatus(request, resetReply_.data(), kReplyBufferSize - 1, &count, resetReplyStatus_.get());
    resetReply_.resize(std::min<size_t>(count, kReplyBufferSize - 1));
    // Set even when the read failed, so the client later gets that failure and the link is not
    // read a second time for the same reset.
    resetReplyKept_ = true;
    statusReader_->SetPrinterStatus(*resetReplyStatus_);
}

// Copies at most size - 1 bytes and adds a zero: a 10-byte reply into a buffer of 5 gives 4 bytes
// and the terminator, and the rest is lost. A size of 0 writes nothing to the buffer. The reply
// can be handed out once.
int32_t ComSessionManager::HandOutResetReplyNoLock(uint8_t* buffer, uint32_t size, uint32_t* bytesRead,
                                                   PrinterStatus* status) {
    const uint32_t length = size == 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(resetReply_.size()), size - 1);
    if (size != 0) {
        std::memcpy(buffer, resetReply_.data(), length);
        buffer[length] = 0;
    }
    if (bytesRead != nullptr) {
        *bytesRead = length;
    }
    if (status != nullptr && resetReplyStatus_) {
        *status = *resetReplyStatus_;
    }
    // Read before ForgetResetNoLock, which sets it to 0.
    const int32_t result = resetReplyResult_;
    ForgetResetNoLock();
    return result;
}

int32_t ComSessionManager::IsSessionOwnerNoLock(ComRequest* request, int32_t session) {
    PrinterStatus status(logger_);
    ReadStatus(request, &status, 0, 1, 1);
    return status.valid != 0 && status.session == session ? 1 : 0;
}

// Undoes an Open that failed part way. The free number is sent even after a failed session
// command, because the printer may have taken the number although its acknowledgement did not
// arrive.
void ComSessionManager::ReleaseNoLock(ComRequest* request) {
    SetSessionIDNoLock(kSessionFree, request, 1);
    sessionStart_ = NowMs();
    sessionTimeout_ = 0;
    ForgetHeldNoLock();
}

// Takes hold of the client's process at once, so that a later process with the same id is not
// mistaken for it. A client process of 0 gives an unknown owner, which never counts as gone.
void ComSessionManager::HoldNoLock(int32_t session, const ComRequest& request) {
    heldSession_ = session;
    heldOwner_ = ClientProcess::Of(request.clientProcess);
    heldGivenUp_ = false;
}

void ComSessionManager::ForgetHeldNoLock() {
    heldSession_ = 0;
    heldOwner_ = ClientProcess();
    heldGivenUp_ = false;
}

// Fails without touching the link when communication is off. Otherwise it opens the link plainly,
// takes the spooler's fixed session, or takes the next client number; the last two need a printer
// that is neither in a session nor claimed, and release the number again when a later step fails.
int32_t ComSessionManager::Open(ComRequest* request) {
    if (request == nullptr) {
        return 0;
    }
    criticalsection::AutoCriticalSection guard(&lock_);
    if (communicationEnabled_ == 0) {
        request->error = kComErrorFailed;
        return 0;
    }
    // Runs before the status is examined, so an expired or abandoned session is ended first and
    // does not block this caller.
    ManageSessionTimeoutNoLock(request);

    if (request->withSession == 0) {
        Log(kLevelInfo, u"[OPEN w/o session]", kOpen);
        if (link_->Open(request) != 0) {
            Log(kLevelInfo, u"[OPEN w/o session] [pass]", kOpen);
            request->error = kComErrorNone;
            return 1;
        }
        Log(kLevelInfo, u"[OPEN w/o session] [fail]", kOpen);
        request->error = kComErrorFailed;
        return 0;
    }

    Log(kLevelInfo, u"[OPEN with session]", kOpen);
    int32_t current = 0;
    bool claimed = false;
    if (GetCurrentSessionNoLock(request, &current, &claimed) == 0) {
        request->error = kComErrorFailed;
        return 0;
    }
    // A device manager claim holds the printer as a session does.
    const bool held = current != kSessionFree || claimed;

    if (request->spoolerJob != 0) {
        // Refused before anything is sent: ReleaseNoLock here would end the session of the present
        // holder.
        if (held) {
            Log(kLevelInfo, u"[OPEN with session] [fail]", kOpen);
            request->error = kComErrorSessionNotFree;
            return 0;
        }
        if (SetSessionIDNoLock(kSessionSpoolerJob, request, 1) == 0) {
            Log(kLevelInfo, u"[OPEN with session] [fail, session not free]", kOpen);
            ReleaseNoLock(request);
            request->error = kComErrorFailed;
            return 0;
        }
        sessionStart_ = NowMs();
        if (link_->Open(request) == 0) {
            Log(kLevelInfo, u"[OPEN with session] [fail]", kOpen);
            ReleaseNoLock(request);
            request->error = kComErrorFailed;
            return 0;
        }
        Log(kLevelInfo, u"[OPEN with session] [pass]", kOpen);
        // A print job has no time limit; its session is ended by Close or by the check for
        // abandoned sessions, not by its age.
        sessionTimeout_ = 0;
        HoldNoLock(kSessionSpoolerJob, *request);
        request->session = kSessionSpoolerJob;
        request->error = kComErrorNone;
        return 1;
    }

    if (held) {
        Log(kLevelInfo, u"[OPEN with session] [fail, session not free]", kOpen);
        request->error = kComErrorSessionNotFree;
        return 0;
    }
    int32_t next = 0;
    // NextSessionID works out the number and StoreSessionID saves it after the link is open, so a
    // failed attempt normally leaves the number for the next one. With 7 stored, this session
    // becomes 8 and 8 is stored at the end.
    if (NextSessionID(&next) == 0 || SetSessionIDNoLock(next, request, 1) == 0) {
        Log(kLevelInfo, u"[OPEN with session] [fail]", kOpen);
        ReleaseNoLock(request);
        request->error = kComErrorFailed;
        return 0;
    }
    sessionStart_ = NowMs();
    if (link_->Open(request) == 0) {
        Log(kLevelInfo, u"[OPEN with session] [fail, session not free]", kOpen);
        ReleaseNoLock(request);
        request->error = kComErrorFailed;
        return 0;
    }
    Log(kLevelInfo, u"[OPEN with session] [pass]", kOpen);
    sessionTimeout_ = request->sessionTimeout;
    HoldNoLock(next, *request);
    request->session = next;
    StoreSessionID(next);
    request->error = kComErrorNone;
    return 1;
}

// Frees the printer when the caller still owns the session, then closes the link, whose result
// alone decides what is returned from there on. When the number could not be freed, the session is
// marked as given up and a later operation tries again.
int32_t ComSessionManager::Close(ComRequest* request) {
    if (request == nullptr) {
        return 0;
    }
    criticalsection::AutoCriticalSection guard(&lock_);
    if (IsResetClient(*request)) {
        ForgetResetNoLock(); // closed without reading the reset's reply
    }
    ManageSessionTimeoutNoLock(request);
    if (request->withSession != 0) {
        PrinterStatus status(logger_);
        ReadStatus(request, &status, 0, 1, 1);
        if (status.valid == 0 || status.session != request->session) {
            Log(kLevelInfo, u"[CLOSE]", kClose);
            Log(kLevelInfo, u"[CLOSE] [fail, session lost]", kClose);
            // A client returning with an old number must not clear the record of a newer session.
            if (request->session == heldSession_ && heldSession_ != kSessionFree) {
                if (status.valid == 0) {
                    // The printer does not answer: the client is done with the session all the same, so it is
                    // ended as soon as the printer answers again.
                    Log(kLevelInfo, u"[CLOSE] [printer not answering, session ended when it answers]", kClose);
                    heldGivenUp_ = true;
                } else {
                    ForgetHeldNoLock();
                }
            }
            request->error = kComErrorSessionLost;
            request->session = kSessionNone;
            return 0;
        }
    }
    if (request->withSession != 0) {
        Log(kLevelInfo, u"[CLOSE with session]", kClose);
        // The 0 keeps the link's own time-out when it is long enough: 10000 ms stays, 2000 ms is
        // raised to 6000.
        const bool ended = SetSessionIDNoLock(kSessionFree, request, 0) != 0;
        sessionTimeout_ = 0;
        // The status has just shown request->session on the printer, so a different heldSession_
        // is out of date and can be dropped as well.
        if (ended || request->session != heldSession_) {
            ForgetHeldNoLock();
        } else {
            heldGivenUp_ = true; // ended at a later operation
        }
    } else {
        Log(kLevelInfo, u"[CLOSE w/o session]", kClose);
    }
    const int32_t result = link_->Close(request);
    if (result != 0) {
        Log(kLevelInfo, u"[CLOSE] [pass]", kClose);
        request->error = kComErrorNone;
    } else {
        Log(kLevelInfo, u"[CLOSE] [fail]", kClose);
        request->error = kComErrorFailed;
    }
    request->session = kSessionNone;
    return result;
}

// Settles a pending reset reply first, then checks ownership and writes. Once a reset written
// within a session has passed, that session's number is remembered, because the printer ends the
// session and the reply must still find its client.
int32_t ComSessionManager::Write(ComRequest* request, const uint8_t* bytes, uint32_t count) {
    if (request == nullptr) {
        return 0;
    }
    criticalsection::AutoCriticalSection guard(&lock_);
    ManageSessionTimeoutNoLock(request);
    Log(kLevelInfo, u"[WRITE]", kWrite);
    if (IsResetClient(*request)) {
        ForgetResetNoLock(); // the client that reset goes on without reading its reply
    } else {
        KeepResetReplyNoLock(request);
    }
    if (request->withSession != 0 && IsSessionOwnerNoLock(request, request->session) == 0) {
        Log(kLevelInfo, u"[WRITE] [fail, session lost]", kWrite);
        request->error = kComErrorSessionLost;
        return 0;
    }
    const int32_t result = link_->Write(request, bytes, count);
    if (result != 0 && request->withSession != 0 && IsResetCommand(bytes, count)) {
        // An earlier reset's kept reply must go first, or resetReplyKept_ would make the new reset
        // hand out the old text.
        ForgetResetNoLock();
        resetSession_ = request->session;
    }
    if (result != 0) {
        Log(kLevelInfo, u"[WRITE] [pass]", kWrite);
        request->error = kComErrorNone;
    } else {
        Log(kLevelInfo, u"[WRITE] [fail]", kWrite);
        request->error = kComErrorFailed;
    }
    return result;
}

// The client of a pending reset skips the ownership test. If another command has already made
// KeepResetReplyNoLock fetch the reply, the copy is handed out; otherwise the reply is still on
// the link and is read below like an ordinary one.
int32_t ComSessionManager::Read(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead) {
    if (request == nullptr) {
        return 0;
    }
    criticalsection::AutoCriticalSection guard(&lock_);
    ManageSessionTimeoutNoLock(request);
    Log(kLevelInfo, u"[READ]", kRead);
    if (ReadsResetReplyNoLock(*request)) {
        Log(kLevelInfo, u"[READ] [reply to the reset, session ended by the printer]", kRead);
        if (resetReplyKept_) {
            const int32_t kept = HandOutResetReplyNoLock(buffer, size, bytesRead, nullptr);
            request->error = kept != 0 ? kComErrorNone : kComErrorFailed;
            return kept;
        }
        ForgetResetNoLock();
    } else if (request->withSession != 0 && IsSessionOwnerNoLock(request, request->session) == 0) {
        Log(kLevelInfo, u"[READ] [fail, session lost]", kRead);
        request->error = kComErrorSessionLost;
        return 0;
    }
    PrinterStatus status(logger_);
    const int32_t result = link_->ReadWithStatus(request, buffer, size, bytesRead, &status);
    if (result != 0) {
        Log(kLevelInfo, u"[READ] [pass]", kRead);
        request->error = kComErrorNone;
    } else {
        Log(kLevelInfo, u"[READ] [fail]", kRead);
        request->error = kComErrorFailed;
    }
    statusReader_->SetPrinterStatus(status);
    return result;
}

// Works as Read does, but the caller gets the status that came with the reply, or the one kept
// with a reset's reply. A null status is refused before the lock is taken.
int32_t ComSessionManager::ReadWithStatus(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead,
                                          PrinterStatus* status) {
    if (request == nullptr || status == nullptr) {
        return 0;
    }
    criticalsection::AutoCriticalSection guard(&lock_);
    ManageSessionTimeoutNoLock(request);
    Log(kLevelInfo, u"[READWITHSTATUS]", kReadWithStatus);
    if (ReadsResetReplyNoLock(*request)) {
        Log(kLevelInfo, u"[READWITHSTATUS] [reply to the reset, session ended by the printer]", kReadWithStatus);
        if (resetReplyKept_) {
            const int32_t kept = HandOutResetReplyNoLock(buffer, size, bytesRead, status);
            request->error = kept != 0 ? kComErrorNone : kComErrorFailed;
            return kept;
        }
        ForgetResetNoLock();
    } else if (request->withSession != 0 && IsSessionOwnerNoLock(request, request->session) == 0) {
        Log(kLevelInfo, u"[READWITHSTATUS] [fail, session lost]", kReadWithStatus);
        request->error = kComErrorSessionLost;
        return 0;
    }
    const int32_t result = link_->ReadWithStatus(request, buffer, size, bytesRead, status);
    if (result != 0) {
        Log(kLevelInfo, u"[READWITHSTATUS] [pass]", kReadWithStatus);
        request->error = kComErrorNone;
    } else {
        Log(kLevelInfo, u"[READWITHSTATUS] [fail]", kReadWithStatus);
        request->error = kComErrorFailed;
    }
    statusReader_->SetPrinterStatus(*status);
    return result;
}

// Takes no lock; the methods here call it while holding lock_. A force of 1 asks for a fresh
// reading, 0 accepts the cached one; reopen and retry are passed on unchanged.
int32_t ComSessionManager::ReadStatus(ComRequest* request, PrinterStatus* status, int32_t reopen, int32_t force,
                                      int32_t retry) {
    return statusReader_->GetPrinterStatus(request, status, reopen, force, retry);
}

// Under the lock: the session command changes the link's time-out for its write and restores it.
void ComSessionManager::SetTimeout(uint32_t timeoutMs) {
    criticalsection::AutoCriticalSection guard(&lock_);
    link_->SetTimeout(timeoutMs);
}

uint32_t ComSessionManager::GetTimeout() {
    criticalsection::AutoCriticalSection guard(&lock_);
    return link_->GetTimeout();
}

// Sends the session command and returns 1 when the printer acknowledged it with exactly the OK
// reply, or when after a time-out a fresh status shows the number. With defaultTimeout not 0 the
// write uses 6000 ms even if the link's own time-out is longer; with 0 it uses the longer of the
// two. The link is not closed here.
int32_t ComSessionManager::SetSessionIDNoLock(int32_t session, ComRequest* request, int32_t defaultTimeout) {
    Log(kLevelDebug, u"[SetSessionID] [%d]", kSetSession, session);
    Log(kLevelDebug, u"[SetSessionID] [%d] [OPEN]", kSetSession, session);
    KeepResetReplyNoLock(request); // a write of its own follows
    if (link_->Open(request) == 0) {
        Log(kLevelDebug, u"[SetSessionID] [%d] [OPEN] [fail]", kSetSession, session);
        Log(kLevelDebug, u"[SetSessionID] [%d] [fail]", kSetSession, session);
        return 0;
    }
    Log(kLevelDebug, u"[SetSessionID] [%d] [OPEN] [pass]", kSetSession, session);

    // The session command is written with at least 6000 ms; its reply is read with the link's own time-out.
    const uint32_t saved = link_->GetTimeout();
    if (defaultTimeout != 0) {
        Log(kLevelDebug, u"[SetSessionID] [%d] [WRITE] [defaulttimeout:%d]", kSetSession, session,
            static_cast<int32_t>(kSessionCommandTimeoutMs));
        link_->SetTimeout(kSessionCommandTimeoutMs);
    } else if (saved < kSessionCommandTimeoutMs) {
        Log(kLevelDebug, u"[SetSessionID] [%d] [WRITE] [forcedefaulttimeout:%d]", kSetSession, session,
            static_cast<int32_t>(kSessionCommandTimeoutMs));
        link_->SetTimeout(kSessionCommandTimeoutMs);
    } else {
        Log(kLevelDebug, u"[SetSessionID] [%d] [WRITE] [nextlayertimeout:%d]", kSetSession, session,
            static_cast<int32_t>(saved));
    }
    uint8_t command[kCommandBufferSize] = {};
    const size_t length = FormatCommand(SessionCommandText(session), command);
    const int32_t written = length != 0 ? link_->Write(request, command, static_cast<uint32_t>(length)) : 0;
    // Restored before the result is tested, so a failed write does not leave the session command's
    // time-out on the link.
    link_->SetTimeout(saved);
    if (written == 0) {
        Log(kLevelDebug, u"[SetSessionID] [%d] [WRITE] [fail]", kSetSession, session);
        Log(kLevelDebug, u"[SetSessionID] [%d] [fail]", kSetSession, session);
        return 0;
    }
    Log(kLevelDebug, u"[SetSessionID] [%d] [WRITE] [pass]", kSetSession, session);
    Log(kLevelDebug, u"[SetSessionID] [%d] [READ]", kSetSession, session);

    uint8_t reply[kReplyBufferSize] = {};
    uint32_t replyLength = 0;
    PrinterStatus status(logger_);
    const int32_t read = link_->ReadWithStatus(request, reply, kReplyBufferSize - 1, &replyLength, &status);
    bool passed = false;
    bool timedOut = false;
    if (read != 0) {
        const std::u16string text = ReplyToWide(reply, kReplyBufferSize);
        Log(kLevelDebug, u"[SetSessionID] [%d] [READ] [pass]", kSetSession, session);
        Log(kLevelDebug, u"[SetSessionID] [%d] [READ] [%s]", kSetSession, session, text.c_str());
        passed = reply[0] != 0 && ReplyIs(reply, kReplyOk);
        timedOut = ReplyIs(reply, printerstatus::kTimeOutText);
    } else {
        Log(kLevelDebug, u"[SetSessionID] [%d] [READ] [fail]", kSetSession, session);
        timedOut = ReplyIs(reply, printerstatus::kTimeOutText);
    }
    statusReader_->SetPrinterStatus(status);
    if (!passed && timedOut) {
        // No answer in time is no acknowledgement: the command counts only when a fresh status shows the
        // printer holding the number now.
        PrinterStatus check(logger_);
        ReadStatus(request, &check, 0, 1, 1);
        passed = check.valid != 0 && check.session == session;
        Log(kLevelDebug,
            passed ? u"[SetSessionID] [%d] [READ] [timeout] [status shows session]"
                   : u"[SetSessionID] [%d] [READ] [timeout] [status does not show session]",
            kSetSession, session);
    }
    Log(kLevelDebug, passed ? u"[SetSessionID] [%d] [pass]" : u"[SetSessionID] [%d] [fail]", kSetSession, session);
    return passed ? 1 : 0;
}

// Ends an abandoned session first, then one that outlived its limit. The limit is checked against
// the cached status, and nothing happens when that is invalid or shows the number free or
// reserved. Ending goes through SetSessionIDNoLock, which does not come back here, so there is no
// recursion.
void ComSessionManager::ManageSessionTimeoutNoLock(ComRequest* request) {
    EndAbandonedSessionNoLock(request);
    if (sessionTimeout_ == 0) {
        return;
    }
    Log(kLevelDebug, u"[ManageSessionTimeout] [Session Timeout Set]", kTimeout);
    PrinterStatus status(logger_);
    ReadStatus(request, &status, 0, 0, 1);
    if (status.valid == 0 || status.session == kSessionFree || status.session == kSessionReserved) {
        return;
    }
    // Age is taken at the status reading, not at this moment, so a cached status from before the
    // session began gives a negative age and cannot end it. With a start at 10000 and a limit of
    // 30000, a reading at 40000 keeps the session and one at 40001 ends it.
    if (ReadTimeMs(status) - sessionStart_ > sessionTimeout_) {
        Log(kLevelDebug, u"[ManageSessionTimeout] [Session Timeout elapsed]", kTimeout);
        SetSessionIDNoLock(kSessionFree, request, 1);
        sessionStart_ = NowMs();
        sessionTimeout_ = 0;
        ForgetHeldNoLock();
    }
}

// Ends the held session when its client process is gone or when a Close could not free it. If the
// printer still shows that number, it is freed, and a claim left by a print job is released too;
// otherwise just the record is dropped. On an invalid status or a failed session command the
// record stays, so that the next operation tries again.
void ComSessionManager::EndAbandonedSessionNoLock(ComRequest* request) {
    if (heldSession_ == kSessionFree) {
        return;
    }
    const bool ownerGone = heldOwner_.Known() && !heldOwner_.Alive();
    if (!heldGivenUp_ && !ownerGone) {
        return;
    }
    // The cached status will do: while the printer does not answer nothing is sent, and once it answers the
    // status manager's polling keeps the cache fresh.
    PrinterStatus status(logger_);
    ReadStatus(request, &status, 0, 0, 1);
    if (status.valid == 0) {
        return;
    }
    if (status.session != heldSession_) {
        ForgetHeldNoLock(); // ended meanwhile (by the printer, a reset, or another program)
        return;
    }
    Log(kLevelDebug,
        ownerGone ? u"[ManageSessionTimeout] [%d] [client process %d gone: session ended]"
                  : u"[ManageSessionTimeout] [%d] [closed while the printer did not answer: session ended]",
        kTimeout, heldSession_, static_cast<int32_t>(heldOwner_.Pid()));
    const bool jobSession = heldSession_ == kSessionSpoolerJob;
    if (SetSessionIDNoLock(kSessionFree, request, 1) == 0) {
        return; // tried again at the next operation
    }
    // A print job's stream claims the printer; its close would have let the claim go. The status that came
    // with the session command's reply tells.
    PrinterStatus after(logger_);
    ReadStatus(request, &after, 0, 0, 1);
    if (jobSession && after.valid != 0 && printerstatus::IsClaimFlagSet(after.rawStatus) &&
        !SendCommandNoLock("Pcla;0", request)) {
        Log(kLevelDebug, u"[ManageSessionTimeout] [unclaim] [fail]", kTimeout);
    }
    if (heldSession_ >= kSessionFirstClient) {
        sessionTimeout_ = 0; // the time-out was that session's
    }
    sessionStart_ = NowMs();
    ForgetHeldNoLock();
}

// Sends one command and reports true when the reply is exactly the OK text. Unlike
// SetSessionIDNoLock it writes with the link's present time-out and does not consult the status
// after a time-out. A pending reset reply is set aside first, as it would otherwise be read as
// this command's reply.
bool ComSessionManager::SendCommandNoLock(const std::string& text, ComRequest* request) {
    KeepResetReplyNoLock(request);
    uint8_t command[kCommandBufferSize] = {};
    const size_t length = FormatCommand(text, command);
    if (length == 0 || link_->Open(request) == 0 ||
        link_->Write(request, command, static_cast<uint32_t>(length)) == 0) {
        return false;
    }
    uint8_t reply[kReplyBufferSize] = {};
    uint32_t replyLength = 0;
    PrinterStatus status(logger_);
    const int32_t read = link_->ReadWithStatus(request, reply, kReplyBufferSize - 1, &replyLength, &status);
    statusReader_->SetPrinterStatus(status);
    return read != 0 && ReplyIs(reply, kReplyOk);
}

// Gives the number after the stored one: 7 gives 8, while 65535 gives 65536, which is out of range
// and becomes 3. A missing value, or one not 4 bytes long, starts the count at 3, which is written
// at once. Returns 0 without a printer, when the printer cannot be opened, or when that first
// value cannot be written.
int32_t ComSessionManager::NextSessionID(int32_t* session) {
    if (printer_ == nullptr) {
        return 0;
    }
    utility::PrinterHandleGuard printer;
    if (!printer.Open(printer_->GetName(), platform::PRINTER_ACCESS_ADMINISTER, true)) {
        return 0;
    }
    uint8_t data[4] = {};
    uint32_t type = 0;
    uint32_t needed = 0;
    const uint32_t error = platform::GetPrinterDataExW(printer.Get(), kPrinterDataKey, kSessionIdValue, &type, data,
                                                       sizeof(data), &needed);
    if (error != 0 || needed != sizeof(data)) {
        *session = kSessionFirstClient;
        // The number is laid out little-endian by hand in its lowest byte, so this holds while
        // kSessionFirstClient is below 256.
        const uint8_t first[4] = {static_cast<uint8_t>(kSessionFirstClient), 0, 0, 0};
        return platform::SetPrinterDataExW(printer.Get(), kPrinterDataKey, kSessionIdValue, platform::REG_DWORD, first,
                                           sizeof(first)) == 0
                   ? 1
                   : 0;
    }
    // A DWORD is stored little-endian.
    const uint32_t stored = centrepipes::ReadLe32(data, 0);
    // Only 3 to 65535 are client numbers: a stored value outside them starts the count again at 3 rather than
    // give out the spooler's session or a number the printer cannot hold.
    const uint32_t next = stored + 1;
    *session = next >= static_cast<uint32_t>(kSessionFirstClient) && next <= static_cast<uint32_t>(kSessionLastClient)
                   ? static_cast<int32_t>(next)
                   : kSessionFirstClient;
    return 1;
}

// Open ignores the result, so a session stands even when the counter could not be saved.
int32_t ComSessionManager::StoreSessionID(int32_t session) {
    if (printer_ == nullptr) {
        return 0;
    }
    utility::PrinterHandleGuard printer;
    if (!printer.Open(printer_->GetName(), platform::PRINTER_ACCESS_ADMINISTER, true)) {
        return 0;
    }
    const auto data = centrepipes::Le32Bytes(session);
    return platform::SetPrinterDataExW(printer.Get(), kPrinterDataKey, kSessionIdValue, platform::REG_DWORD,
                                       data.data(), static_cast<uint32_t>(data.size())) == 0
               ? 1
               : 0;
}

} // namespace quillon
