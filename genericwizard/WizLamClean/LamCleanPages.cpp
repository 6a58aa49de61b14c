#include "LamCleanPages.h"

#include "Factories.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"

namespace wizard {

namespace {

constexpr const char* kLaminatorCleaningCommand = "Scp;L";
constexpr const char* kAckCommand = "Scs";
constexpr const char* kOk = "OK";
constexpr const char* kBadCard = "ERR LAMI DUVO";
constexpr const char* kNoCard = "ERR LAMI NO DUVO";
constexpr uint32_t kCleaningTimeoutMs = 180000;
constexpr uint32_t kAckTimeoutMs = 30000;

constexpr int kErrorCommunication = 4;
constexpr int kErrorRefused = 5;
constexpr int kErrorNoLaminator = 6;
constexpr int kWarningNotReady = 7;
constexpr int kWarningNoCard = 8;
constexpr int kWarningBadCard = 9;

constexpr int kLaminatorByte = 17;
constexpr uint8_t kLaminatorFitted = 0x08;
constexpr int kLaminatorStateByte = 21;
constexpr uint8_t kLaminatorBusy = 0x10;
constexpr int kLaminatorFilmByte = 22;
constexpr uint8_t kLaminatorCoverOpen = 0x40;
constexpr uint8_t kNoFilm = 0x80;

} // namespace

bool LaminatorPresent(const uint8_t* status) {
    return (status[kLaminatorByte] & kLaminatorFitted) != 0;
}

bool LaminatorReadyForCleaning(const uint8_t* status) {
    return (status[kLaminatorFilmByte] & kLaminatorCoverOpen) == 0 && (status[kLaminatorFilmByte] & kNoFilm) != 0 &&
           (status[kLaminatorStateByte] & kLaminatorBusy) == 0;
}

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page1K", 1, 3, context->selectPrinter ? "71" : "70", "50") {
    view_ = new Page1UI(frame, services, logger, context, context->selectPrinter ? 10 : 1);
    initActionPage();
}

void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    const bool withSelection = context_->selectPrinter;
    SetFlags(true, withSelection, true, false, !withSelection, false, true);
}

int Page1K::checkFilmDuvo(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"checkFilmDuvo");
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"checkFilmDuvo", "[Fail 1]");
        Fail(layer, kErrorCommunication, 0);
        return 1;
    }
    if (LaminatorReadyForCleaning(status)) {
        LogStep(u"checkFilmDuvo", "[Pass]");
        return 0;
    }
    if (AskWarning(kWarningNotReady, 0)) {
        LogStep(u"checkFilmDuvo", "[Retry]");
        return 2;
    }
    return 1;
}

bool Page1K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (!layer || !layer->Open(context_->printerName)) {
        Fail(layer, kErrorCommunication, 0);
        return true;
    }
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"applyAction", "[Fail 2]");
        Fail(layer, kErrorCommunication, 0);
        return true;
    }
    if (!LaminatorPresent(status)) {
        LogStep(u"applyAction", "[Fail 3]");
        Fail(layer, kErrorNoLaminator, 0);
        return true;
    }
    LogStep(u"applyAction", "[Pass]");
    int result = checkFilmDuvo(layer);
    while (result == 2) {
        result = checkFilmDuvo(layer);
    }
    if (result == 0) {
        LogStep(u"applyAction", "[Pass]");
        Release(layer);
        emitActionComplete();
    } else {
        Release(layer);
    }
    return true;
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page2K", 2, 3, "72", "50") {
    view_ = new Page2UI(frame, services, logger, context, 2);
    initActionPage();
}

void Page2K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFlags(true, true, true, false, false, false, false);
}

int Page2K::retryCleaning() {
    LogStep(u"retryCleaning");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (!layer || !layer->Open(context_->printerName)) {
        LogStep(u"retryCleaning", "[Fail 1]");
        Fail(layer, kErrorCommunication, 0);
        return 1;
    }
    // The status is read as the printer expects before a cleaning; its content is not examined.
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"retryCleaning", "[Fail 1]");
        Fail(layer, kErrorCommunication, 0);
        return 1;
    }
    std::string reply;
    const Exchange cleaning = SendCommand(*layer, kLaminatorCleaningCommand, kCleaningTimeoutMs, &reply);
    if (cleaning != Exchange::Done) {
        LogStep(u"retryCleaning", cleaning == Exchange::WriteFailed ? "[Fail 2]" : "[Fail 3]");
        Fail(layer, kErrorCommunication, 0);
        return 1;
    }
    int result = 1;
    if (reply == kOk) {
        LogStep(u"retryCleaning", "[Pass]");
        Release(layer);
        return 0;
    }
    if (reply == kBadCard) {
        if (AskWarning(kWarningBadCard, 0)) {
            LogStep(u"retryCleaning", "[Retry Bad Cart Type]");
            result = 2;
        }
    } else if (reply == kNoCard) {
        if (AskWarning(kWarningNoCard, 0)) {
            LogStep(u"retryCleaning", "[Retry Feeder Empty]");
            result = 2;
        }
    } else {
        LogStep(u"retryCleaning", "[Fail 7]");
        Fail(layer, kErrorRefused, 0);
        return 1;
    }
    // Through the centre service the laminator's error is acknowledged, whatever the user's answer.
    if (context_->commLayerType == kCommLayerCentre) {
        LogStep(u"retryCleaning", "[AckError]");
        std::string ack;
        const Exchange sent = SendCommand(*layer, kAckCommand, kAckTimeoutMs, &ack);
        if (sent != Exchange::Done) {
            LogStep(u"retryCleaning", sent == Exchange::WriteFailed ? "[AckError] [Fail 1]" : "[AckError] [Fail 2]");
            Fail(layer, kErrorCommunication, 0);
            return 1;
        }
        if (ack != kOk) {
            LogStep(u"retryCleaning", "[AckError] [Fail 3]");
            Fail(layer, kErrorRefused, 0);
            return 1;
        }
        LogStep(u"retryCleaning", "[AckError] [Pass]");
    }
    Release(layer);
    return result;
}

bool Page2K::applyAction() {
    LogStep(u"applyAction");
    int result = retryCleaning();
    while (result == 2) {
        result = retryCleaning();
    }
    if (result == 0) {
        LogStep(u"applyAction", "[Pass]");
        emitActionComplete();
    }
    return true;
}

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page3K", 3, 3, "73", "50") {
    view_ = new Page3UI(frame, services, logger, context, 3);
    initActionPage();
}

void Page3K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFlags(true, false, true, false, true, false, false);
}

void Page3K::startAction() {
    emitActionComplete();
}

} // namespace wizard
