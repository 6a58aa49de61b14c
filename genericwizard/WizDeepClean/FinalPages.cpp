/*
 * Builds the last two wizard pages, which have no printer exchange of their own: each constructor
 * gives InfoPage its position, texts and buttons, creates its view and then initialises the page.
 */
#include "FinalPages.h"

#include "DeepCleanPage.h"
#include "WizardContext.h"

namespace wizard {

Page5UI::Page5UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, 5) {}

// The view's number is 15, while the page itself is number 6.
Page6UI::Page6UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, 15) {}

Page5K::Page5K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page5K", 5, 6, text::kStepInformation, text::kHelpAfter,
               PageButtons::First().WithHelp()) {
    view_ = new Page5UI(frame, services, logger, context);
    initActionPage();
}

Page6K::Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page6K", 6, 6, text::kStepEnd, text::kHelp, PageButtons::Closing()) {
    view_ = new Page6UI(frame, services, logger, context);
    initActionPage();
}

void Page6K::initActionPage() {
    // Cleaning type 1 skipped the adhesive pages: Previous goes back to page 3.
    if (context_->cleaningType == 1) {
        // Indexes count from zero, so page 3 has index 2 when Shift() is 0. The index is set
        // before the base initialisation runs.
        previousIndex_ = 2 + Shift();
    }
    InfoPage::initActionPage();
}

} // namespace wizard
