/*
 * Runs the laminator's cleaning in three steps: check the laminator, run the cleaning card, close.
 * The first page reads the raw status once to see that a laminator is fitted, then hands the open
 * layer to a readiness check that can be repeated. The second page opens a new layer for each
 * cleaning attempt and turns the printer's reply into a pass, a failure or a retry. Pages report
 * problems by message number, and only a pass moves the wizard on.
 */
#include "LamCleanPages.h"

#include "Factories.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"

namespace wizard {

namespace {

constexpr const char* kLaminatorCleaningCommand = "Scp;L";
constexpr const char* kBadCard = "ERR LAMI DUVO";
constexpr const char* kNoCard = "ERR LAMI NO DUVO";
// Three minutes, given to the cleaning command alone.
constexpr uint32_t kCleaningTimeoutMs = 180000;

constexpr int kErrorCommunication = 4;
constexpr int kErrorRefused = 5;
constexpr int kErrorNoLaminator = 6;
constexpr int kWarningNotReady = 7;
constexpr int kWarningNoCard = 8;
constexpr int kWarningBadCard = 9;

// Offsets into the raw status. The highest is 22, so the two functions below need a buffer filled
// at least that far.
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

// The film bit works the other way round from the other two: set means no film. With byte 21 at
// 0x00, a byte 22 of 0x80 is ready, 0xC0 is not because the cover is open, and 0x00 is not because
// film is present.
bool LaminatorReadyForCleaning(const uint8_t* status) {
    return (status[kLaminatorFilmByte] & kLaminatorCoverOpen) == 0 && (status[kLaminatorFilmByte] & kNoFilm) != 0 &&
           (status[kLaminatorStateByte] & kLaminatorBusy) == 0;
}

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningFamilyPage(frame, services, logger, context, u"Page1K", 1, 3,
                         context->selectPrinter ? text::kStepPrepare : text::kSelectionTitle, text::kHelp) {
    view_ = new Page1UI(frame, services, logger, context, context->selectPrinter ? 10 : 1);
    // Called from a constructor, this runs Page1K's own version even if a class derived from it
    // overrides the method.
    initActionPage();
}

void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFirstPageFlags();
}

int Page1K::checkFilmDuvo(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"checkFilmDuvo");
    return CheckReady(layer, u"checkFilmDuvo", {kErrorCommunication, 0}, kWarningNotReady, LaminatorReadyForCleaning);
}

bool Page1K::applyAction() {
    LogStep(u"applyAction");
    uint8_t status[kRawStatusSize] = {};
    std::unique_ptr<IMCommLayer> layer =
        OpenWithStatus(status, {kErrorCommunication, 0}, {kErrorCommunication, 0}, nullptr);
    // The status is looked at only when a layer came back, as the buffer is otherwise still all
    // zeros and would read as a missing laminator.
    if (!layer || !Require(layer, LaminatorPresent(status), kErrorNoLaminator)) {
        return true;
    }
    LogStep(u"applyAction", "[Pass]");
    return CompleteCheck(layer, [this](std::unique_ptr<IMCommLayer>& open) { return checkFilmDuvo(open); });
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningFamilyPage(frame, services, logger, context, u"Page2K", 2, 3, text::kStepCleaningCard, text::kHelp) {
    view_ = new Page2UI(frame, services, logger, context, 2);
    initActionPage();
}

void Page2K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Step().WithHelp());
}

// A failure to open, read or exchange raises the communication error and ends the attempt. A reply
// that names a wrong or missing card leads to a warning, whose answer decides between a retry and
// giving up.
int Page2K::retryCleaning() {
    LogStep(u"retryCleaning");
    std::unique_ptr<IMCommLayer> layer = OpenLayer(u"retryCleaning", "[Fail 1]", {kErrorCommunication, 0});
    if (!layer) {
        return kFailed;
    }
    // The status is read as the printer expects before a cleaning; its content is not examined.
    uint8_t status[kRawStatusSize] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"retryCleaning", "[Fail 1]");
        Fail(layer, kErrorCommunication, 0);
        return kFailed;
    }
    std::string reply;
    if (!Exchanged(layer, u"retryCleaning", kLaminatorCleaningCommand, kCleaningTimeoutMs, &reply, "[Fail 2]",
                   "[Fail 3]", {kErrorCommunication, 0})) {
        return kFailed;
    }
    // Through the centre service the laminator's error is acknowledged, whatever the user's answer.
    return AnswerCleaning(layer, reply,
                          {{kBadCard, kWarningBadCard, 0, "[Retry Bad Cart Type]"},
                           {kNoCard, kWarningNoCard, 0, "[Retry Feeder Empty]"},
                           "[Fail 7]",
                           {kErrorRefused, 0},
                           {kErrorCommunication, 0},
                           {kErrorRefused, 0}});
}

bool Page2K::applyAction() {
    LogStep(u"applyAction");
    // The return value is true whether or not the cleaning worked; emitActionComplete() alone
    // signals success, so it must stay inside this branch.
    if (UntilSettled([this] { return retryCleaning(); }) == kPassed) {
        LogStep(u"applyAction", "[Pass]");
        emitActionComplete();
    }
    return true;
}

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page3K", 3, 3, text::kStepEnd, text::kHelp,
               PageButtons::First().WithHelp(), false) {
    view_ = new Page3UI(frame, services, logger, context, 3);
    initActionPage();
}

} // namespace wizard
