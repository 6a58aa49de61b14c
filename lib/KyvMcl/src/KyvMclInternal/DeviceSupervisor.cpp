/*
 * Runs the operations of one device handle, mostly in one pattern: check the device state, call
 * the low device manager, then store the error and the new state in the context both share. The
 * normal path goes from closed to open to claimed and back the same way. A failed exchange can
 * move the device to communication lost, which only Close or a successful Reset leaves. Each
 * operation chooses for itself which errors count as a lost link.
 */
#include "DeviceSupervisor.h"

#include "KyvMclInterface.h"
#include "Log.h"
#include "ProcessState.h"

#include <cstring>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace KyvMclInternal {

namespace {

int CurrentThreadId() {
    return static_cast<int>(syscall(SYS_gettid));
}

// The errors after which Release treats the link as lost. Claim, Reset, SendCommand and the status
// reads each test a smaller set of their own, so a change here affects Release alone.
bool IsCommunicationError(int error) {
    return error == kErrorNoCommunication || error == kErrorClaimLost || error == kErrorBadAnswer ||
           error == kErrorInvalidStatus;
}

} // namespace

// lowDevice_ receives the address of context_, so context_ has to stay declared before it: it is
// then built first and destroyed last.
DeviceSupervisor::DeviceSupervisor(const char16_t* printerName) : context_(), lowDevice_(&context_) {
    context_.deviceState = kStateClosed;
    context_.commandTimeoutMs = kDefaultCommandTimeoutMs;
    // The session is the flag bit joined with the low bits of the thread id, so two devices built
    // on the same thread get the same automatic session.
    context_.autoSession = kAutoSessionBit | (CurrentThreadId() & kAutoSessionMask);
    context_.SetName(printerName);
    lowDevice_.Initialize();
    interface_ = std::make_unique<KyvMclInterface>(this);
    ProcessState::Instance().CountAllocation(this);
}

// Closes the link in whatever state the device is, but makes no release call of its own. A claimed
// device should be released first, as Close refuses that state. The pointer given out by
// Interface() is dead after this.
DeviceSupervisor::~DeviceSupervisor() {
    lowDevice_.CloseLink();
    interface_.reset();
    ProcessState::Instance().CountDeallocation(this);
}

IKyvMclInterface* DeviceSupervisor::Interface() const {
    return interface_.get();
}

// The caller says whether the link is lost, because the same error weighs differently by
// operation: a lost claim changes the state after SendCommand but not after Claim. currentSession
// is left as it is, since ReleaseLostClaim still logs it.
void DeviceSupervisor::FailWith(int error, bool communicationLost) {
    context_.lastError = error;
    if (error == kErrorClaimLost) {
        context_.claimHeld = false; // the printer shows another session: nothing of this handle's to free
    }
    if (communicationLost) {
        context_.deviceState = kStateCommunicationLost;
    }
}

void DeviceSupervisor::Open() {
    KYVMCL_LOG(kLogTrace, this, u"OpenDevice (%s)", context_.WideName());
    // Any error still stored ends the open here and is kept, so the caller reads the earlier cause
    // and not a bad-state error.
    if (context_.lastError != kErrorNone) {
        KYVMCL_LOG(kLogFailure, this, u"OpenDevice failed (%s) : error (%d)", context_.WideName(), context_.lastError);
        return;
    }
    if (context_.deviceState != kStateClosed) {
        context_.lastError = kErrorBadState;
    } else {
        context_.lastError = lowDevice_.OpenLink();
        if (context_.lastError == kErrorNone) {
            context_.deviceState = kStateOpen;
        }
    }
    if (context_.lastError != kErrorNone) {
        KYVMCL_LOG(kLogFailure, this, u"OpenDevice failed (%s) : error (%d)", context_.WideName(), context_.lastError);
    }
}

void DeviceSupervisor::Close() {
    KYVMCL_LOG(kLogTrace, this, u"CloseDevice (%s)", context_.WideName());
    switch (context_.deviceState) {
    case kStateCommunicationLost:
        // The release is an exchange with the printer, so it must run before CloseLink takes the
        // link away.
        ReleaseLostClaim();
        [[fallthrough]];
    case kStateOpen:
        lowDevice_.CloseLink();
        // Clears the error even if the release above failed, so closing a lost device counts as a
        // success. It also lets Open run again, which refuses while an error is stored.
        context_.lastError = kErrorNone;
        context_.currentSession = -1;
        context_.deviceState = kStateClosed;
        break;
    case kStateClosed:
        // Closing a closed device does nothing and keeps the last error.
        break;
    default:
        context_.lastError = kErrorBadState;
        KYVMCL_LOG(kLogFailure, this, u"CloseDevice failed (%s) : error (%d)", context_.WideName(), context_.lastError);
        break;
    }
}

void DeviceSupervisor::ReleaseLostClaim() {
    if (!context_.claimHeld) {
        return;
    }
    // The call that lost the link (a command the printer did not answer, mostly) left the printer claimed under
    // this handle's session: every later program would find it taken. The release has its own status check,
    // so a printer that another program took meanwhile is left alone. A late reply to the failed exchange is
    // never taken for the release's: the printer link dropped its connection when that read gave up.
    KYVMCL_LOG(kLogTrace, this, u"CloseDevice (%s) : release session (%d)", context_.WideName(),
               context_.currentSession);
    // Cleared before the exchange, so the claim counts as given up whatever the release returns
    // and is not released a second time.
    context_.claimHeld = false;
    const int error = lowDevice_.Release();
    if (error != kErrorNone) {
        KYVMCL_LOG(kLogFailure, this, u"CloseDevice failed (%s) : error (%d), session (%d)", context_.WideName(), error,
                   context_.currentSession);
    }
}

bool DeviceSupervisor::Claim(const char16_t* operation, int session, bool force, int* printerSession) {
    KYVMCL_LOG(kLogTrace, this, u"%s (%s) : session (%d)", operation, context_.WideName(), session);
    int previous = -1;
    int error = kErrorNone;
    // Only an open device can be claimed. A second claim on a claimed one fails with a bad-state
    // error and leaves the existing claim and its session in force.
    if (context_.deviceState != kStateOpen) {
        error = kErrorBadState;
    } else if (session < kMinSession || session > kMaxSession) {
        error = kErrorBadSession;
    } else {
        error = lowDevice_.Claim(operation, session, force, &previous);
    }
    // Written on failure too; it is -1 when the state or range check stopped the call before the
    // printer was asked.
    if (printerSession != nullptr) {
        *printerSession = previous;
    }
    if (error != kErrorNone) {
        // A lost-claim error is missing from this list on purpose of the state: the device stays
        // open, and another claim can be tried.
        FailWith(error, error == kErrorNoCommunication || error == kErrorBadAnswer || error == kErrorInvalidStatus);
        KYVMCL_LOG(kLogFailure, this, u"%s failed (%s) : error (%d), session (%d), current session(%d)", operation,
                   context_.WideName(), error, session, previous);
        return false;
    }
    context_.lastError = kErrorNone;
    // SendCommand leaves its own time-out in the context, so each new claim starts again from the
    // default.
    context_.commandTimeoutMs = kDefaultCommandTimeoutMs;
    context_.currentSession = session;
    context_.claimHeld = true;
    context_.deviceState = kStateClaimed;
    return true;
}

bool DeviceSupervisor::Release() {
    KYVMCL_LOG(kLogTrace, this, u"ReleaseDevice (%s) : session (%d)", context_.WideName(), context_.currentSession);
    int error = kErrorNone;
    switch (context_.deviceState) {
    // With nothing claimed there is nothing to exchange, so a second release in a row returns
    // true.
    case kStateOpen:
        context_.lastError = kErrorNone;
        return true;
    case kStateClaimed:
        error = lowDevice_.Release();
        break;
    default:
        error = kErrorBadState;
        break;
    }
    if (error != kErrorNone) {
        // Unless the error is a lost claim, claimHeld stays set, so a later Close in the lost
        // state tries the release once more.
        FailWith(error, IsCommunicationError(error));
        KYVMCL_LOG(kLogFailure, this, u"ReleaseDevice failed (%s) : error (%d), session (%d)", context_.WideName(),
                   error, context_.currentSession);
        return false;
    }
    context_.lastError = kErrorNone;
    context_.currentSession = -1;
    context_.claimHeld = false;
    context_.deviceState = kStateOpen;
    return true;
}

bool DeviceSupervisor::Reset() {
    KYVMCL_LOG(kLogTrace, this, u"ResetDevice (%s)", context_.WideName());
    // Reset needs an open link but no claim, so it also runs from the communication-lost state
    // and, on success, brings the device back to open.
    const int error = context_.deviceState == kStateClosed ? static_cast<int>(kErrorBadState) : lowDevice_.Reset();
    if (error != kErrorNone) {
        FailWith(error, error == kErrorNoCommunication || error == kErrorBadAnswer);
        KYVMCL_LOG(kLogFailure, this, u"ResetDevice failed (%s) : error (%d)", context_.WideName(), error);
        return false;
    }
    context_.lastError = kErrorNone;
    context_.claimHeld = false;
    context_.deviceState = kStateOpen;
    return true;
}

bool DeviceSupervisor::SendCommand(const char* command, int length, char* answer, int answerSize, int* answerLength,
                                   int timeoutMs) {
    // The command as text for the log lines, in a buffer of its own (counted as every allocation is).
    const size_t textLength = command != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
    // text must not change before the matching CountDeallocation, because both counts are given
    // its data pointer. If the conversion fails the text is empty, and the command is still sent.
    std::u16string text = LogText(command, textLength);
    ProcessState::Instance().CountAllocation(text.data());
    KYVMCL_LOG(kLogTrace, this, u"SendCommand (%s) : cmd (%s), timeout (%d)", context_.WideName(), text.c_str(),
               timeoutMs);
    int error = kErrorNone;
    if (context_.deviceState != kStateClaimed) {
        error = kErrorBadState;
    } else {
        error = lowDevice_.SendCommand(command, length, answer, answerSize, answerLength, timeoutMs);
    }
    if (error != kErrorNone) {
        // A bad answer is not counted as a lost link here: the device stays claimed and can take
        // the next command.
        FailWith(error, error == kErrorNoCommunication || error == kErrorClaimLost || error == kErrorInvalidStatus);
        KYVMCL_LOG(kLogFailure, this, u"SendCommand failed (%s) : error (%d), cmd (%s), timeout (%d)",
                   context_.WideName(), error, text.c_str(), timeoutMs);
    } else {
        context_.lastError = kErrorNone;
        context_.commandTimeoutMs = timeoutMs;
    }
    ProcessState::Instance().CountDeallocation(text.data());
    return error == kErrorNone;
}

// Writes *raw only after a successful read, so the caller's bytes are unchanged when it returns
// false.
bool DeviceSupervisor::ReadClaimedStatus(const char16_t* operation, printerstatus::RawStatus* raw) {
    int error = kErrorNone;
    DeviceStatus status;
    if (context_.deviceState != kStateClaimed) {
        error = kErrorBadState;
    } else {
        error = lowDevice_.ReadStatusTwice(false, &status);
    }
    if (error != kErrorNone) {
        FailWith(error, error == kErrorNoCommunication || error == kErrorClaimLost || error == kErrorInvalidStatus);
        KYVMCL_LOG(kLogFailure, this, u"%s failed (%s) : error (%d)", operation, context_.WideName(), error);
        return false;
    }
    context_.lastError = kErrorNone;
    *raw = status.rawStatus;
    return true;
}

bool DeviceSupervisor::ReadRawStatus(unsigned char* buffer, int size) {
    DeviceStatus status;
    int error = lowDevice_.ReadStatusTwice(true, &status);
    // Tested after the read, so a failed read reports its own error before a wrong buffer is
    // considered. A size error leaves the device state as it was.
    if (error == kErrorNone && (buffer == nullptr || size != static_cast<int>(printerstatus::kRawStatusSize))) {
        error = kErrorBufferSize;
    }
    if (error != kErrorNone) {
        FailWith(error, error == kErrorNoCommunication || error == kErrorClaimLost || error == kErrorInvalidStatus);
        KYVMCL_LOG(kLogFailure, this, u"GetRawPrinterStatus failed (%s) : error (%d)", context_.WideName(), error);
        return false;
    }
    std::memcpy(buffer, status.rawStatus.data(), status.rawStatus.size());
    context_.lastError = kErrorNone;
    return true;
}

// Keeps the caller's pointer, not a copy, so the array must live until it is replaced or cleared
// with count 0. A refused call keeps the earlier events and does not set the last error.
bool DeviceSupervisor::SetStopEvents(KyvMclEventHandle* events, int count) {
    if (count < 0 || count > kMaxStopEvents || (events == nullptr && count > 0)) {
        KYVMCL_LOG(kLogFailure, this, u"SetStopEventHandleArray failed (%s) : count (%d)", context_.WideName(), count);
        return false;
    }
    context_.stopEvents = count > 0 ? events : nullptr;
    context_.stopEventCount = count;
    return true;
}

} // namespace KyvMclInternal
