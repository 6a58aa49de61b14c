/*
 * Talks to the printer over the link kept in the shared DeviceContext and turns the outcome of its
 * exchanges into error codes. Claim, Release, Reset and SendCommand are sequences built from one
 * forced status reading and a few commands; they stop at the first step that fails and return its
 * code. The status that comes with a command reply is handed to reader_, so the spacing before the
 * next reading counts from it. Initialize has to pass before a status can be read, and OpenLink
 * comes before the exchanges, except for Reset, which reopens the link itself.
 */
#include "LowDeviceManager.h"

#include "Log.h"

#include "printerstatus/RawStatus.h"

#include <cstdio>
#include <cstring>

namespace KyvMclInternal {

namespace {

const char16_t kReasonNotInitialized[] = u"not initialized";
const char16_t kReasonInvalidStatus[] = u"invalid status";
const char16_t kReasonClaimLost[] = u"claim lost";
const char16_t kReasonAlreadyClaimed[] = u"already claimed";
const char16_t kReasonDeviceNotFound[] = u"device not found";
const char16_t kReasonBufferSize[] = u"invalid buffer size";
// The digit tells which exchange of a sequence failed. Communication reasons count the status
// reading too, bad answers count only commands: in Claim a silent status reading logs "no
// communication 1", a silent claim command "no communication 2", but a wrong reply to that same
// claim command "bad device answer 1".
const char16_t kReasonNoCommunication1[] = u"no communication 1";
const char16_t kReasonNoCommunication2[] = u"no communication 2";
const char16_t kReasonNoCommunication3[] = u"no communication 3";
const char16_t kReasonBadAnswer1[] = u"bad device answer 1";
const char16_t kReasonBadAnswer2[] = u"bad device answer 2";
const char16_t kReasonBadAnswer3[] = u"bad device answer 3";

// The status check before a command waits no longer than the command itself may (a silent printer then fails
// the call within the caller's time-out), and never longer than a status read.
uint32_t CommandStatusTimeoutMs(int timeoutMs) {
    // The sign is tested before the cast, since -1 as uint32_t would be 4294967295. A time-out of
    // 0 or below falls through to kStatusReadTimeoutMs.
    if (timeoutMs > 0 && static_cast<uint32_t>(timeoutMs) < kStatusReadTimeoutMs) {
        return static_cast<uint32_t>(timeoutMs);
    }
    return kStatusReadTimeoutMs;
}

} // namespace

// reader_ keeps the address of com_, so com_ has to stay declared before reader_: it is then built
// first and destroyed last.
LowDeviceManager::LowDeviceManager(DeviceContext* context) : context_(context), com_(), reader_(&com_) {}

LowDeviceManager::~LowDeviceManager() = default;

void LowDeviceManager::Initialize() {
    // The reader refuses a second initialization as well. A repeated call only reports the error;
    // initialized_ stays true and the manager goes on working.
    if (initialized_ || !reader_.Initialize()) {
        context_->lastError = Fail(u"Initialize", kErrorNotInitialized, u"already initialized");
        return;
    }
    initialized_ = true;
    context_->lastError = kErrorNone;
}

// Hands back the code it was given, so that a caller can log and return in one statement.
int LowDeviceManager::Fail(const char16_t* operation, int error, const char16_t* reason) const {
    KYVMCL_LOG(kLogFailure, this, u"%s failed : error (%s)", operation, reason);
    return error;
}

// Overwrites context_->link without looking at it, so an open link has to be closed first, as
// Reset does. After a failed open the link is 0, which CloseLink takes as nothing to close.
int LowDeviceManager::OpenLink() {
    if (!context_->NameAccepted()) {
        return Fail(u"OpenDevice", kErrorDeviceNotFound, u"printer name too long");
    }
    context_->link = OpenTomble(context_->NarrowName().c_str());
    if (context_->link == 0) {
        return Fail(u"OpenDevice", kErrorDeviceNotFound, kReasonDeviceNotFound);
    }
    return kErrorNone;
}

void LowDeviceManager::CloseLink() {
    if (context_->link != 0) {
        CloseTomble(context_->link);
        // Zeroing the link makes a second CloseLink do nothing instead of closing the same link
        // twice.
        context_->link = 0;
    }
}

// Both halves are needed: the flag alone would also accept a claim made under another session.
// With a current session of 40000, a claimed printer that reports 40001 does not count as ours.
bool LowDeviceManager::ShowsOwnClaim(const DeviceStatus& status) const {
    return printerstatus::IsClaimFlagSet(status.rawStatus) && status.session == context_->currentSession;
}

uint32_t LowDeviceManager::ReleaseTimeoutMs() const {
    // The constant is cast to int, not the setting to unsigned, so that a negative setting
    // compares as small and the minimum is used.
    return context_->commandTimeoutMs > static_cast<int>(kSessionCommandTimeoutMs)
               ? static_cast<uint32_t>(context_->commandTimeoutMs)
               : kSessionCommandTimeoutMs;
}

int LowDeviceManager::ReadStatusTwice(bool ignoreClaim, DeviceStatus* status) {
    if (!initialized_ || !reader_.IsInitialized()) {
        return Fail(u"GetDeviceStatus", kErrorNotInitialized, kReasonNotInitialized);
    }
    // The first reading is forced so that the second, at least the spacing later, shows the printer as it is
    // now and not a status that came with an earlier reply.
    if (!reader_.GetDeviceStatus(*context_, true, kStatusReadTimeoutMs, status) ||
        !reader_.GetDeviceStatus(*context_, true, kStatusReadTimeoutMs, status)) {
        // Failures of the readings are logged at trace level here, while ReadStatusOnce logs the
        // same ones through Fail as failures.
        KYVMCL_LOG(kLogTrace, this, u"GetDeviceStatus failed : error (%s)", kReasonNoCommunication1);
        return kErrorNoCommunication;
    }
    // Both readings go into the same record, so this judges the second one only. A first reading
    // that came through but was not valid does not fail the call.
    if (!status->valid) {
        KYVMCL_LOG(kLogTrace, this, u"GetDeviceStatus failed : error (%s)", kReasonInvalidStatus);
        return kErrorInvalidStatus;
    }
    if (!ignoreClaim && !ShowsOwnClaim(*status)) {
        KYVMCL_LOG(kLogTrace, this, u"GetDeviceStatus failed : error (%s)", kReasonClaimLost);
        return kErrorClaimLost;
    }
    return kErrorNone;
}

// The checks run from the most basic to the most specific, and the first that fails decides the
// code: a status that is not valid is never searched for a claim. Claim passes checkClaim as false
// because it does not hold the printer yet; Release and SendCommand pass true.
int LowDeviceManager::ReadStatusOnce(const char16_t* operation, bool checkClaim, uint32_t timeoutMs,
                                     DeviceStatus* status) {
    if (!initialized_ || !reader_.IsInitialized()) {
        return Fail(operation, kErrorNotInitialized, kReasonNotInitialized);
    }
    if (!reader_.GetDeviceStatus(*context_, true, timeoutMs, status)) {
        return Fail(operation, kErrorNoCommunication, kReasonNoCommunication1);
    }
    if (!status->valid) {
        return Fail(operation, kErrorInvalidStatus, kReasonInvalidStatus);
    }
    if (checkClaim && !ShowsOwnClaim(*status)) {
        return Fail(operation, kErrorClaimLost, kReasonClaimLost);
    }
    return kErrorNone;
}

int LowDeviceManager::SendOwnCommand(const char16_t* operation, const char* command, uint32_t timeoutMs,
                                     const char16_t* noCommunication, const char16_t* badAnswer) {
    char answer[kAnswerBufferSize] = {};
    int answerLength = 0;
    DeviceStatus status;
    const bool exchanged = com_.WriteRead(*context_, command, static_cast<uint32_t>(std::strlen(command)), answer,
                                          sizeof answer, &answerLength, &status, timeoutMs);
    // Stored before the result is looked at, so that the status of a failed exchange also replaces
    // the last one in the reader.
    reader_.SetDeviceStatus(status);
    if (!exchanged) {
        return Fail(operation, kErrorNoCommunication, noCommunication);
    }
    // The whole reply has to equal kReplyOk; one that merely begins with it is refused, and so is
    // an empty one.
    if (answerLength == 0 || std::strcmp(answer, kReplyOk) != 0) {
        const std::u16string reply = LogText(answer, static_cast<size_t>(answerLength));
        KYVMCL_LOG(kLogFailure, this, u"%s failed : error (%s), answer (%s)", operation, badAnswer, reply.c_str());
        return kErrorBadAnswer;
    }
    return kErrorNone;
}

// Formats the session into the printer's session command and sends it as an own command. Release
// and Reset pass session 0 to free the session.
int LowDeviceManager::SendSessionCommand(const char16_t* operation, int session, uint32_t timeoutMs,
                                         const char16_t* noCommunication, const char16_t* badAnswer) {
    char command[kCommandBufferSize] = {};
    std::snprintf(command, sizeof command, kSessionCommandFormat, session);
    return SendOwnCommand(operation, command, timeoutMs, noCommunication, badAnswer);
}

// The status is read first, so the caller learns the session found on the printer even when the
// claim is then refused. The claim command goes out before the session, and the session is sent
// only once the claim was answered with OK.
int LowDeviceManager::Claim(const char16_t* operation, int session, bool force, int* printerSession) {
    *printerSession = -1;
    DeviceStatus status;
    int error = ReadStatusOnce(operation, false, kStatusReadTimeoutMs, &status);
    if (error != kErrorNone) {
        return error;
    }
    *printerSession = status.session;
    // With force the claim flag is not looked at, so a printer claimed under another session is
    // taken over.
    if (!force && printerstatus::IsClaimFlagSet(status.rawStatus)) {
        return Fail(operation, kErrorAlreadyClaimed, kReasonAlreadyClaimed);
    }
    error =
        SendOwnCommand(operation, kClaimCommand, kSessionCommandTimeoutMs, kReasonNoCommunication2, kReasonBadAnswer1);
    if (error != kErrorNone) {
        return error;
    }
    return SendSessionCommand(operation, session, kSessionCommandTimeoutMs, kReasonNoCommunication3, kReasonBadAnswer2);
}

int LowDeviceManager::Release() {
    DeviceStatus status;
    // The claim check keeps this device from freeing a printer that has meanwhile been claimed
    // under another session: the call ends with kErrorClaimLost and nothing is sent.
    int error = ReadStatusOnce(u"ReleaseDevice", true, kStatusReadTimeoutMs, &status);
    if (error != kErrorNone) {
        return error;
    }
    const uint32_t timeoutMs = ReleaseTimeoutMs();
    // The reverse of Claim: the session is cleared first and the claim dropped last. If the
    // session command fails, the unclaim command is not sent.
    error = SendSessionCommand(u"ReleaseDevice", 0, timeoutMs, kReasonNoCommunication2, kReasonBadAnswer1);
    if (error != kErrorNone) {
        return error;
    }
    return SendOwnCommand(u"ReleaseDevice", kUnclaimCommand, timeoutMs, kReasonNoCommunication3, kReasonBadAnswer2);
}

// Unlike Release, this reads no status and checks no claim before it sends, so it can also be used
// after the communication or the claim was lost.
int LowDeviceManager::Reset() {
    CloseLink();
    int error = OpenLink();
    if (error != kErrorNone) {
        return error;
    }
    error = SendOwnCommand(u"ResetDevice", kResetCommand, kResetCommandTimeoutMs, kReasonNoCommunication1,
                           kReasonBadAnswer1);
    if (error != kErrorNone) {
        return error;
    }
    const uint32_t timeoutMs = ReleaseTimeoutMs();
    error = SendSessionCommand(u"ResetDevice", 0, timeoutMs, kReasonNoCommunication2, kReasonBadAnswer2);
    if (error != kErrorNone) {
        return error;
    }
    return SendOwnCommand(u"ResetDevice", kUnclaimCommand, timeoutMs, kReasonNoCommunication3, kReasonBadAnswer3);
}

int LowDeviceManager::SendCommand(const char* command, int length, char* answer, int answerSize, int* answerLength,
                                  int timeoutMs) {
    DeviceStatus status;
    // The claim is checked before the arguments, so a lost claim is reported even when the buffer
    // is wrong as well.
    int error = ReadStatusOnce(u"SendCommand", true, CommandStatusTimeoutMs(timeoutMs), &status);
    if (error != kErrorNone) {
        return error;
    }
    if (answer == nullptr || answerLength == nullptr || answerSize < kMinAnswerSize || command == nullptr ||
        length <= 0) {
        return Fail(u"SendCommand", kErrorBufferSize, kReasonBufferSize);
    }
    // Clears the whole buffer, so that nothing the caller left in it can be taken for part of the
    // reply.
    std::memset(answer, 0, static_cast<size_t>(answerSize));
    const bool exchanged =
        com_.WriteRead(*context_, command, static_cast<uint32_t>(length), answer, static_cast<uint32_t>(answerSize),
                       answerLength, &status, static_cast<uint32_t>(timeoutMs));
    reader_.SetDeviceStatus(status);
    // Only the exchange itself is judged. The reply's content is left to the caller, unlike in
    // SendOwnCommand, which insists on OK.
    if (!exchanged) {
        return Fail(u"SendCommand", kErrorNoCommunication, kReasonNoCommunication2);
    }
    return kErrorNone;
}

} // namespace KyvMclInternal
