#include "FinalPages.h"

#include "WizardContext.h"

namespace wizard {

Page5UI::Page5UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, 5) {}

Page6UI::Page6UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, 15) {}

Page5K::Page5K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : DeepCleanPage(frame, services, logger, context, u"Page5K", 5, "75", "52") {
    view_ = new Page5UI(frame, services, logger, context);
    initActionPage();
}

void Page5K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFlags(true, false, true, false, true, false, false);
}

void Page5K::startAction() {
    LogStep(u"startAction");
    emitActionComplete();
}

Page6K::Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : DeepCleanPage(frame, services, logger, context, u"Page6K", 6, "76", "50") {
    view_ = new Page6UI(frame, services, logger, context);
    initActionPage();
}

void Page6K::initActionPage() {
    WizardActionPage::initActionPage();
    // Cleaning type 1 skipped the adhesive pages: Previous goes back to page 3.
    if (context_->cleaningType == 1) {
        previousIndex_ = 2 + Shift();
    }
    SetFlags(true, true, false, false, false, true, true);
}

void Page6K::startAction() {
    LogStep(u"startAction");
    emitActionComplete();
}

} // namespace wizard
