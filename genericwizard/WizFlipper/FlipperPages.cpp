/*
 * Guides the user through fitting a flip module to a card printer in six pages. The first three
 * talk to the printer: the module must not be fitted yet, then the cover must be open with the
 * ribbon out, then the module must show up in the status. The last three display information. An
 * action reports its result through emitActionComplete or an error message, not through its return
 * value, which is true on the failure paths as well.
 */
#include "FlipperPages.h"

#include "Factories.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"
#include "WizardSleep.h"

namespace wizard {

namespace {

constexpr const char* kRibbonCommand = "Rrt;type";
// An error reply by its wording, but the one the second page hopes for: it means the ribbon has
// been taken out.
constexpr const char* kNoRibbon = "ERR RIB DETECTION";
constexpr uint32_t kRibbonTimeoutMs = 5000;
constexpr uint32_t kWaitTimeoutMs = 20000;
constexpr int kPollMs = 1000;
constexpr int kPollLimitMs = 20000;
constexpr int kLeastWaitMs = 10000;
// A settings-file value that replaces the least settling time (a test's shorter one).
constexpr const char* kLeastWaitKey = "FlipSettleMs";

constexpr int kErrorLink = 7;
constexpr int kErrorNotAppeared = 8;
// Shared by two situations: the cover is still closed, or the ribbon is still in place.
constexpr int kWarningCoverRibbon = 9;
constexpr int kErrorAlreadyThere = 11;

// Index into the raw status and the mask to test there. The first page needs this bit clear, the
// third waits for it to be set.
constexpr int kFlipByte = 1;
constexpr uint8_t kFlipFitted = 0x10;
constexpr int kCoverByte = 9;
constexpr uint8_t kCoverOpen = 0x02;
constexpr int kLastPage = 6;

} // namespace

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningFamilyPage(frame, services, logger, context, u"Page1K", 1, kLastPage,
                         context->selectPrinter ? text::kStepBeforeActivation : text::kSelectionTitle, text::kHelp) {
    view_ = new Page1UI(frame, services, logger, nullptr, context->selectPrinter ? 10 : 1);
    // Called last, when the view exists. Inside a constructor the call runs this class's own
    // version, not one from a derived class.
    initActionPage();
}

void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFirstPageFlags();
}

// Stops with error 11 when the module is already fitted, for example when status byte 1 reads
// 0x10. The step is complete once the signal is emitted, and the link is released after that.
bool Page1K::applyAction() {
    LogStep(u"applyAction");
    uint8_t status[kRawStatusSize] = {};
    std::unique_ptr<IMCommLayer> layer = OpenWithStatus(status, {kErrorLink, 0}, {kErrorLink, 0});
    if (!layer || !Require(layer, (status[kFlipByte] & kFlipFitted) == 0, kErrorAlreadyThere)) {
        return true;
    }
    LogStep(u"applyAction", "[Pass]");
    emitActionComplete();
    Release(layer);
    return true;
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningFamilyPage(frame, services, logger, context, u"Page2K", 2, kLastPage, text::kStepOpenCover, text::kHelp) {
    view_ = new Page2UI(frame, services, logger, context, 2);
    initActionPage();
}

void Page2K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Step());
}

// Returns 0 when the cover is open and the ribbon is out, 1 when the page is to end, and 2 when
// the user wants the check repeated. Link errors are reported here before 1 is returned.
int Page2K::checkRibbon(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"checkRibbon");
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"checkRibbon", "[Fail 1]");
        Fail(layer, kErrorLink, 0);
        return 1;
    }
    // The cover comes first: the ribbon query is not sent while it is closed.
    if ((status[kCoverByte] & kCoverOpen) == 0) {
        if (AskWarning(kWarningCoverRibbon, 0)) {
            LogStep(u"checkRibbon", "[Retry Cover Not Opened]");
            return 2;
        }
        return 1;
    }
    if (!WriteCommand(*layer, kRibbonCommand, kRibbonTimeoutMs)) {
        LogStep(u"checkRibbon", "[Fail 2]");
        Fail(layer, kErrorLink, 0);
        return 1;
    }
    // A reply that fails or times out stays empty: a ribbon counts as present.
    char buffer[kReplySize] = {};
    uint32_t read = 0;
    layer->Read(buffer, sizeof(buffer) - 1, &read);
    // The match is exact, so even a trailing CR would make the ribbon count as present. Reading
    // one byte less than the buffer holds keeps the terminating zero this conversion relies on.
    if (std::string(buffer) == kNoRibbon) {
        LogStep(u"checkRibbon", "[Pass]");
        return 0;
    }
    if (AskWarning(kWarningCoverRibbon, 0)) {
        LogStep(u"checkRibbon", "[Retry Ribbon Not Removed]");
        return 2;
    }
    return 1;
}

bool Page2K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (!layer || !layer->Open(context_->printerName)) {
        LogStep(u"applyAction", "[Fail]");
        Fail(layer, kErrorLink, 0);
        return true;
    }
    // The opened link is lent to the check by reference, so checkRibbon can pass it to Fail
    // itself.
    return CompleteCheck(layer, [this](std::unique_ptr<IMCommLayer>& open) { return checkRibbon(open); });
}

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : PrinterPage(frame, services, logger, context, u"Page3K", 3, kLastPage, text::kStepActivation, text::kHelp),
      leastWaitMs_(kLeastWaitMs) {
    const QString leastWait = frame && frame->GetSettings() ? frame->GetSettings()->value(kLeastWaitKey) : QString();
    bool set = false;
    const int ms = leastWait.toInt(&set);
    // A missing setting, text that is no number, zero and negative values all leave the default of
    // 10000 ms in place.
    if (set && ms > 0) {
        leastWaitMs_ = ms;
    }
    view_ = new Page3UI(frame, services, logger, context, 3);
    initActionPage();
}

void Page3K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Step().WithHelp());
}

bool Page3K::applyAction() {
    LogStep(u"applyAction");
    // This page's link asks for no session of its own.
    std::unique_ptr<IMCommLayer> layer = MakeLayer(0);
    if (layer) {
        layer->SetTimeout(kWaitTimeoutMs);
    }
    if (!layer || !layer->Open(context_->printerName)) {
        LogStep(u"applyAction", "[Fail 1]");
        Fail(layer, kErrorLink, 0);
        return true;
    }
    // Counts the requested sleeps, not the time spent reading the status. The first poll comes
    // without a wait.
    int elapsed = 0;
    for (;;) {
        uint8_t status[kRawStatusSize] = {};
        if (!layer->ReadStatus(status)) {
            LogStep(u"applyAction", "[Fail 2]");
            Fail(layer, kErrorLink, 0);
            return true;
        }
        if ((status[kFlipByte] & kFlipFitted) != 0) {
            LogStep(u"applyAction", "[Pass]");
            // The module is given at least 10 s (or the setting's time) from the first poll to settle.
            if (elapsed < leastWaitMs_) {
                // Rounds the rest up to whole polling steps. With 3000 of 10000 ms elapsed, 6999 /
                // 1000 + 1 gives 7 sleeps; a setting of 1200 at the first poll gives 2, so 2000
                // ms.
                for (int i = 0; i < (leastWaitMs_ - 1 - elapsed) / kPollMs + 1; ++i) {
                    Sleep(kPollMs);
                }
            }
            emitActionComplete();
            Release(layer);
            return true;
        }
        Sleep(kPollMs);
        elapsed += kPollMs;
        // The limit is tested after the sleep, so the twentieth one ends the page without another
        // poll.
        if (elapsed >= kPollLimitMs) {
            LogStep(u"applyAction", "[Fail 3]");
            Fail(layer, kErrorNotAppeared, 0);
            return true;
        }
    }
}

// This page and the two after it supply a title, a view and a button set to InfoPage and define no
// action of their own here.
Page4K::Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page4K", 4, kLastPage, text::kStepInformation, text::kHelp,
               PageButtons::First()) {
    view_ = new Page4UI(frame, services, logger, context, 4);
    initActionPage();
}

Page5K::Page5K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page5K", 5, kLastPage, text::kStepMoreInformation, text::kHelp,
               PageButtons::Step()) {
    view_ = new Page5UI(frame, services, logger, context, 5);
    initActionPage();
}

Page6K::Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page6K", 6, kLastPage, text::kStepEnd, text::kHelp,
               PageButtons::Closing().WithHelp()) {
    view_ = new Page6UI(frame, services, logger, context, 6);
    initActionPage();
}

} // namespace wizard
