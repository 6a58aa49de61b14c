/*
 * Two pages of the deep cleaning wizard test the printer's raw status before the wizard moves on.
 * On each, applyAction opens a communication layer and hands it to CompleteCheck with the page's
 * own check as callback; that check gives CheckReady a condition on the status bytes, an error and
 * a warning number. The shared context steers the rest: the cleaning type decides which steps are
 * greyed out and where Next leads, and the printer selection shifts the step positions.
 */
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

// A null context counts as no printer selection and gives document 1.
Page1UI::Page1UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, context && context->selectPrinter ? 16 : 1) {}

// For cleaning type 1 two neighbouring steps are greyed out: tree items 4 and 5 with the selection
// page, 3 and 4 without it. Each call sets the state both ways, so another type enables them
// again.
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
    : DeepCleanPage(frame, services, logger, context, u"Page1K", 1,
                    context->selectPrinter ? text::kStepPrepare : text::kSelectionTitle, text::kHelp) {
    view_ = new Page1UI(frame, services, logger, context);
    // During construction this virtual call runs Page1K's own version, whatever a subclass
    // overrides.
    initActionPage();
}

void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFirstPageFlags();
}

int Page1K::checkRibbonDuvo(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"checkRibbonDuvo");
    return CheckReady(layer, u"checkRibbonDuvo", {kErrorCommunication, context_->driverType}, kWarningRibbonCover,
                      [](const uint8_t* status) {
                          // All three conditions must hold: byte 4 at 0xC0 still counts as no
                          // card, 0x20 does not; byte 9 passes at 0x01, but fails at 0x00 (ribbon
                          // in) and 0x03 (cover open).
                          return (status[kCardByte] & kCardBits) == 0 && (status[kRibbonCoverByte] & kNoRibbon) != 0 &&
                                 (status[kRibbonCoverByte] & kCoverOpen) == 0;
                      });
}

bool Page1K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer =
        OpenLayer(u"applyAction", nullptr, {kErrorCommunication, context_->driverType});
    if (!layer) {
        return true;
    }
    // The owning pointer goes by reference, so the check can release or replace the layer.
    return CompleteCheck(layer, [this](std::unique_ptr<IMCommLayer>& open) { return checkRibbonDuvo(open); });
}

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : DeepCleanPage(frame, services, logger, context, u"Page3K", 3, text::kStepCheck, text::kHelp) {
    view_ = new Page3UI(frame, services, logger, context);
    initActionPage();
}

void Page3K::initActionPage() {
    WizardActionPage::initActionPage();
    // Cleaning type 1 runs no adhesive card: Next leads straight to the final page.
    if (context_->cleaningType == 1) {
        nextIndex_ = 5 + Shift();
    }
    SetButtons(PageButtons::First());
}

int Page3K::checkDuvo(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"checkDuvo");
    // Only the card bits matter here; ribbon and cover are not tested, so byte 9 at 0x03 still
    // passes.
    return CheckReady(layer, u"checkDuvo", {kErrorCommunication, context_->driverType}, kWarningCard,
                      [](const uint8_t* status) { return (status[kCardByte] & kCardBits) == 0; });
}

bool Page3K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer =
        OpenLayer(u"applyAction", "[Fail 1]", {kErrorCommunication, context_->driverType});
    if (!layer) {
        return true;
    }
    return CompleteCheck(layer, [this](std::unique_ptr<IMCommLayer>& open) { return checkDuvo(open); });
}

} // namespace wizard
