#include "CheckPages.h"

#include "MainWizardFrameUI.h"
#include "WizardContext.h"

#include <QTreeWidget>

namespace wizard {

namespace {

// Status block bytes the checks read (status words big-endian from byte 0).
constexpr int kCardByte = 4; // bits 24..29 of status word 1
constexpr uint8_t kCardBits = 0x3F;
constexpr int kRibbonCoverByte = 9; // bits 16 and 17 of status word 2
constexpr uint8_t kNoRibbon = 0x01;
constexpr uint8_t kCoverOpen = 0x02;

constexpr int kErrorCommunication = 6;
constexpr int kWarningRibbonCover = 9;
constexpr int kWarningCard = 11;

} // namespace

Page1UI::Page1UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, context && context->selectPrinter ? 16 : 1) {}

void Page1UI::retranslateUI() {
    if (frame_ && frame_->GetStepTree() && context_) {
        const int first = context_->selectPrinter ? 4 : 3;
        for (int i = first; i <= first + 1; ++i) {
            if (QTreeWidgetItem* item = frame_->GetStepTree()->topLevelItem(i)) {
                item->setDisabled(context_->cleaningType == 1);
            }
        }
    }
    PageWebView::retranslateUI();
}

Page3UI::Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, 3) {}

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : DeepCleanPage(frame, services, logger, context, u"Page1K", 1, context->selectPrinter ? "71" : "70", "50") {
    view_ = new Page1UI(frame, services, logger, context);
    initActionPage();
}

void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    const bool withSelection = context_->selectPrinter;
    SetFlags(true, withSelection, true, false, !withSelection, false, true);
}

int Page1K::checkRibbonDuvo(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"checkRibbonDuvo");
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"checkRibbonDuvo", "[Fail 1]");
        Fail(layer, kErrorCommunication, context_->driverType);
        return 1;
    }
    if ((status[kCardByte] & kCardBits) == 0 && (status[kRibbonCoverByte] & kNoRibbon) != 0 &&
        (status[kRibbonCoverByte] & kCoverOpen) == 0) {
        LogStep(u"checkRibbonDuvo", "[Pass]");
        return 0;
    }
    if (AskWarning(kWarningRibbonCover, 0)) {
        LogStep(u"checkRibbonDuvo", "[Retry]");
        return 2;
    }
    return 1;
}

bool Page1K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (!layer || !layer->Open(context_->printerName)) {
        Fail(layer, kErrorCommunication, context_->driverType);
        return true;
    }
    int result = checkRibbonDuvo(layer);
    while (result == 2) {
        result = checkRibbonDuvo(layer);
    }
    if (result == 0) {
        LogStep(u"applyAction", "[Pass]");
        layer->Close();
        layer.reset();
        emitActionComplete();
    } else if (layer) {
        layer->Close();
        layer.reset();
    }
    return true;
}

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : DeepCleanPage(frame, services, logger, context, u"Page3K", 3, "73", "50") {
    view_ = new Page3UI(frame, services, logger, context);
    initActionPage();
}

void Page3K::initActionPage() {
    WizardActionPage::initActionPage();
    // Cleaning type 1 runs no adhesive card: Next leads straight to the final page.
    if (context_->cleaningType == 1) {
        nextIndex_ = 5 + Shift();
    }
    SetFlags(true, false, true, false, true, false, true);
}

int Page3K::checkDuvo(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"checkDuvo");
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"checkDuvo", "[Fail 1]");
        Fail(layer, kErrorCommunication, context_->driverType);
        return 1;
    }
    if ((status[kCardByte] & kCardBits) == 0) {
        LogStep(u"checkDuvo", "[Pass]");
        return 0;
    }
    if (AskWarning(kWarningCard, 0)) {
        LogStep(u"checkDuvo", "[Retry]");
        return 2;
    }
    return 1;
}

bool Page3K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (!layer || !layer->Open(context_->printerName)) {
        LogStep(u"applyAction", "[Fail 1]");
        Fail(layer, kErrorCommunication, context_->driverType);
        return true;
    }
    int result = checkDuvo(layer);
    while (result == 2) {
        result = checkDuvo(layer);
    }
    if (result == 0) {
        LogStep(u"applyAction", "[Pass]");
        layer->Close();
        layer.reset();
        emitActionComplete();
    } else if (layer) {
        layer->Close();
        layer.reset();
    }
    return true;
}

} // namespace wizard
