/*
 * Leads the user through four information pages to a magnetic encoder test and a closing page.
 * Only Page5K talks to the printer: its applyAction opens a communication layer for the context's
 * printer, sends the test command and compares the reply with OK. Its failures all pass through
 * FailTest, which releases the layer and reports one error, so the Fail number in the log is what
 * tells the causes apart. The context's selectPrinter decides the first page's title, buttons and
 * document.
 */
#include "MagneticPages.h"

#include "WizardContext.h"

#include <QWebPage>
#include <QWebView>

namespace wizard {

namespace {

constexpr const char* kTestCommand = "Samss;P;h";
constexpr const char* kEjectCommand = "Sce";
constexpr const char* kOk = "OK";
constexpr uint32_t kTestTimeoutMs = 60000;
constexpr int kErrorTest = 7;
constexpr int kLastPage = 6;

} // namespace

Page3UI::Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context, int documentId)
    : PageWebView(frame, services, logger, context, documentId) {
    // These calls must follow the PageWebView constructor, whose link delegation they replace for
    // this view.
    webView_->page()->setLinkDelegationPolicy(QWebPage::DontDelegateLinks);
    webView_->setContextMenuPolicy(Qt::DefaultContextMenu);
}

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page1K", 1, kLastPage,
               context->selectPrinter ? text::kStepIntroduction : text::kSelectionTitle, text::kHelp,
               PageButtons::Step()) {
    view_ = new Page1UI(frame, services, logger, nullptr, context->selectPrinter ? 8 : 1);
    initActionPage();
}

void Page1K::initActionPage() {
    // Replaces the Step buttons handed to the constructor before InfoPage's setup runs, so that
    // the first page is set up with the First set.
    buttons_ = PageButtons::First(context_->selectPrinter);
    InfoPage::initActionPage();
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page2K", 2, kLastPage, text::kStepEncoder, text::kHelp,
               PageButtons::Step().WithHelp()) {
    view_ = new Page2UI(frame, services, logger, context, 2);
    initActionPage();
}

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page3K", 3, kLastPage, text::kStepTestCard, text::kHelpMore,
               PageButtons::Step().WithHelp()) {
    view_ = new Page3UI(frame, services, logger, context, 3);
    initActionPage();
}

Page4K::Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page4K", 4, kLastPage, text::kStepBeforeTest, text::kHelp,
               PageButtons::Step()) {
    view_ = new Page4UI(frame, services, logger, nullptr, 4);
    initActionPage();
}

Page5K::Page5K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page5K", 5, kLastPage, text::kStepTest, text::kHelp) {
    view_ = new Page5UI(frame, services, logger, context, 5);
    initActionPage();
}

void Page5K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Step());
}

// The layer may be empty, as it is when MakeLayer returned none. Releasing it first lets go of the
// printer before the error is reported.
void Page5K::FailTest(std::unique_ptr<IMCommLayer>& layer) {
    Release(layer);
    // The error dialog's Help opens the test's help page.
    emitErrorState(kErrorTest, 0, false, Text(text::kHelpMagnetic), QString());
}

// Each exit returns true, passed or failed; the result is told by emitActionComplete or by
// FailTest's error.
bool Page5K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (!layer || !layer->Open(context_->printerName)) {
        LogStep(u"applyAction", "[Fail 1]");
        FailTest(layer);
        return true;
    }
    if (!WriteCommand(*layer, kTestCommand, kTestTimeoutMs)) {
        LogStep(u"applyAction", "[Fail 2]");
        FailTest(layer);
        return true;
    }
    // Zero filling and reading one byte less than the buffer holds keep the reply terminated,
    // which the std::string below relies on.
    char reply[kReplySize] = {};
    uint32_t read = 0;
    // Without a reply the step ends before the eject command; only a reply other than OK leads
    // there.
    if (!layer->Read(reply, sizeof(reply) - 1, &read)) {
        LogStep(u"applyAction", "[Fail 3]");
        FailTest(layer);
        return true;
    }
    // The whole reply must match: "ERROR MAG", for instance, goes on to the eject.
    if (std::string(reply) == kOk) {
        LogStep(u"applyAction", "[Pass]");
        emitActionComplete();
        Release(layer);
        return true;
    }
    // The card of a failed test is ejected before the error.
    if (!WriteCommand(*layer, kEjectCommand, kTestTimeoutMs)) {
        LogStep(u"applyAction", "[Fail 4]");
        FailTest(layer);
        return true;
    }
    LogStep(u"applyAction", "[Fail 5]");
    char ejected[kReplySize] = {};
    // The eject's answer is read but not evaluated, so a failed read changes nothing; the buffer
    // is never used as text and may be filled completely.
    layer->Read(ejected, sizeof(ejected), &read);
    FailTest(layer);
    return true;
}

Page6K::Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page6K", 6, kLastPage, text::kStepEnd, text::kHelp,
               PageButtons::Last()) {
    view_ = new Page6UI(frame, services, logger, nullptr, 6);
    initActionPage();
}

} // namespace wizard
