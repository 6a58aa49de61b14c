/*
 * Shared steps for pages that talk to a printer over a communication layer. A step that goes wrong
 * raises its error through Fail itself, so the calling page has only to stop. OpenWithStatus
 * builds on OpenLayer, and AnswerCleaning uses Exchanged for its acknowledgement. The layer is
 * passed by reference because a step may also end its use.
 */
#include "CleaningFamilyPage.h"

#include "Factories.h"
#include "WizardContext.h"

namespace wizard {

namespace {

constexpr const char* kAckCommand = "Scs";
constexpr const char* kOk = "OK";
constexpr uint32_t kAckTimeoutMs = 30000;

} // namespace

void CleaningFamilyPage::SetFirstPageFlags() {
    const bool withSelection = context_->selectPrinter;
    SetButtons(PageButtons::First(withSelection));
}

std::unique_ptr<IMCommLayer> CleaningFamilyPage::OpenLayer(const char16_t* method, const char* failTag, Error error) {
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    // Fail can be given a null layer here as well as one that did not open.
    if (!layer || !layer->Open(context_->printerName)) {
        if (failTag) {
            LogStep(method, failTag);
        }
        Fail(layer, error.id, error.printerType);
        return nullptr;
    }
    return layer;
}

bool CleaningFamilyPage::Exchanged(std::unique_ptr<IMCommLayer>& layer, const char16_t* method,
                                   const std::string& command, uint32_t timeoutMs, std::string* reply,
                                   const char* writeFailTag, const char* readFailTag, Error error, uint32_t* count) {
    const Exchange exchange = SendCommand(*layer, command, timeoutMs, reply, count);
    if (exchange == Exchange::Done) {
        return true;
    }
    // Any outcome other than Done and WriteFailed is logged as a failed read.
    LogStep(method, exchange == Exchange::WriteFailed ? writeFailTag : readFailTag);
    Fail(layer, error.id, error.printerType);
    return false;
}

std::unique_ptr<IMCommLayer> CleaningFamilyPage::OpenWithStatus(uint8_t* status, Error openError, Error statusError,
                                                                const char* openFailTag) {
    std::unique_ptr<IMCommLayer> layer = OpenLayer(u"applyAction", openFailTag, openError);
    // For a null layer OpenLayer has already raised the error, so the status step is skipped and
    // the user sees one error, not two. After a failed read the caller gets the layer as Fail left
    // it.
    if (layer && !layer->ReadStatus(status)) {
        LogStep(u"applyAction", "[Fail 2]");
        Fail(layer, statusError.id, statusError.printerType);
    }
    return layer;
}

bool CleaningFamilyPage::Require(std::unique_ptr<IMCommLayer>& layer, bool condition, int errorId) {
    if (!condition) {
        LogStep(u"applyAction", "[Fail 3]");
        Fail(layer, errorId, 0);
    }
    return condition;
}

int CleaningFamilyPage::AskRetry(const char16_t* method, int warningId) {
    if (AskWarning(warningId, 0)) {
        LogStep(method, "[Retry]");
        return kRetry;
    }
    return kFailed;
}

int CleaningFamilyPage::AnswerCleaning(std::unique_ptr<IMCommLayer>& layer, const std::string& reply,
                                       const CleaningReplies& replies) {
    if (reply == kOk) {
        LogStep(u"retryCleaning", "[Pass]");
        Release(layer);
        return kPassed;
    }
    // Replies are compared whole, so "OK" followed by any other character ends in the last branch.
    // Only the two card replies go on past this chain.
    const RetryReply* retry = nullptr;
    if (reply == replies.badCard.text) {
        retry = &replies.badCard;
    } else if (reply == replies.noCard.text) {
        retry = &replies.noCard;
    } else {
        LogStep(u"retryCleaning", replies.otherTag);
        Fail(layer, replies.other.id, replies.other.printerType);
        return kFailed;
    }
    // The user's answer waits in result because the acknowledgement still needs the open layer. A
    // failed or refused acknowledgement overrides it: even an accepted retry then ends as kFailed.
    // With another layer type the answer stands as given.
    int result = kFailed;
    if (AskWarning(retry->warningId, retry->printerType)) {
        LogStep(u"retryCleaning", retry->tag);
        result = kRetry;
    }
    if (context_->commLayerType == kCommLayerCentre) {
        LogStep(u"retryCleaning", "[AckError]");
        std::string ack;
        if (!Exchanged(layer, u"retryCleaning", kAckCommand, kAckTimeoutMs, &ack, "[AckError] [Fail 1]",
                       "[AckError] [Fail 2]", replies.communication)) {
            return kFailed;
        }
        if (ack != kOk) {
            LogStep(u"retryCleaning", "[AckError] [Fail 3]");
            Fail(layer, replies.ackRefused.id, replies.ackRefused.printerType);
            return kFailed;
        }
        LogStep(u"retryCleaning", "[AckError] [Pass]");
    }
    Release(layer);
    return result;
}

} // namespace wizard
