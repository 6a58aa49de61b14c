/*
 * Runs the four pages of a cleaning wizard: a readiness check, the cleaning itself, then two pages
 * that only inform. Page1K opens a link to the printer, plays any forced commands and tests the
 * status bytes. Page2K asks for the firmware, picks the cleaning command from the reply, sends it
 * and turns the answer into a pass, a warning or an error. The pages share their settings through
 * WizardContext and leave link handling, logging and failure display to their base classes.
 */
#include "CleanPages.h"

#include "Factories.h"
#include "IQLComGlobal.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"

namespace wizard {

namespace {

constexpr const char* kFirmwareCommand = "Rfv";
constexpr const char* kCleaningCommand = "Scp";
constexpr const char* kAdhesiveCleaningCommand = "Scp;Adhesive card";
constexpr const char* kOk = "OK";
constexpr const char* kDuvo = "DUVO";
constexpr const char* kFeederEmpty = "FEEDER EMPTY";
constexpr int kAdhesiveFirmware = 1215;
constexpr uint32_t kShortTimeoutMs = 5000;
constexpr uint32_t kCleaningTimeoutMs = 100000;

// Where a communication error is passed on, its second value is 0; a refusal carries the driver
// type instead.
constexpr int kErrorCommunication = 5;
constexpr int kErrorRefused = 6;
constexpr int kWarningNotReady = 7;
constexpr int kWarningFeederEmpty = 8;
constexpr int kWarningDuvo = 9;

// Status bytes of the readiness test.
constexpr int kCardByte = 4;
// These are indexes into the status array, so ReadyForCleaning needs at least 20 bytes.
constexpr int kRibbonCoverByte = 9;
constexpr uint8_t kNoRibbon = 0x01;
constexpr uint8_t kCoverOpen = 0x02;
constexpr int kModelByte = 17;
constexpr uint8_t kModelBit = 0x20;
constexpr int kModelCardByte = 19;
constexpr uint8_t kModelCardBit = 0x80;

} // namespace

// The ribbon must be out and the cover closed: 0x01 in byte 9 goes on to the card test, while 0x00
// (ribbon in) and 0x03 (cover open) both fail.
bool ReadyForCleaning(const uint8_t* status) {
    if ((status[kRibbonCoverByte] & kNoRibbon) == 0 || (status[kRibbonCoverByte] & kCoverOpen) != 0) {
        return false;
    }
    // With the model bit set, bit 0x20 of the card byte is ignored, but byte 19 must have its 0x80
    // bit. A card byte of 0x20 can thus pass here and fails in the test below.
    if ((status[kModelByte] & kModelBit) != 0) {
        return (status[kModelCardByte] & kModelCardBit) != 0 && (status[kCardByte] & 0x1F) == 0;
    }
    return (status[kCardByte] & 0x3F) == 0;
}

// The threshold itself belongs to the newer command: 1214 gives "Scp", 1215 gives "Scp;Adhesive
// card".
const char* CleaningCommandFor(const std::string& firmwareReply) {
    return FirmwareNumber(firmwareReply) < kAdhesiveFirmware ? kCleaningCommand : kAdhesiveCleaningCommand;
}

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningFamilyPage(frame, services, logger, context, u"Page1K", 1, 4,
                         context->selectPrinter ? text::kStepPrepare : text::kSelectionTitle, text::kHelp) {
    view_ = new Page1UI(frame, services, logger, context, context->selectPrinter ? 10 : 1);
    initActionPage();
}

// The base setup runs first, so the first page's flags are applied on top of it.
void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFirstPageFlags();
}

// Forced commands go out before the readiness test, so the status is judged after they have taken
// effect. The first one that fails ends the check with 1, and neither the remaining commands nor
// the test are run.
int Page1K::checkRibbonDuvo(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"checkRibbonDuvo");
    if (context_->forceEntry == 1) {
        LogStep(u"checkRibbonDuvo", "[Force entry]");
        // "A#B" gives two commands. Empty parts are kept, so "A##B" gives three, and an empty
        // setting still gives one empty command.
        const QStringList commands = context_->forceEntryCmd.split("#", Qt::KeepEmptyParts);
        for (const QString& command : commands) {
            const QString tag = "[Force entry] [" + command + "]";
            LogStep(u"checkRibbonDuvo", tag);
            // A part too long for the command buffer is not sent: SendCommand reports it as a failed write.
            std::string reply;
            switch (SendCommand(*layer, command.toLatin1().toStdString(), kShortTimeoutMs, &reply)) {
            case Exchange::WriteFailed:
                LogStep(u"checkRibbonDuvo", tag + " [Fail 1]");
                Fail(layer, kErrorCommunication, 0);
                return 1;
            case Exchange::ReadFailed:
                LogStep(u"checkRibbonDuvo", tag + " [Fail 2]");
                Fail(layer, kErrorCommunication, 0);
                return 1;
            case Exchange::Done:
                break;
            }
            // The reply must be exactly "OK"; anything longer counts as a refusal, not as a
            // communication error.
            if (reply != kOk) {
                LogStep(u"checkRibbonDuvo", tag + " [Fail 3]");
                Fail(layer, kErrorRefused, context_->driverType);
                return 1;
            }
            LogStep(u"checkRibbonDuvo", tag + " [Pass]");
        }
    }
    return CheckReady(layer, u"checkRibbonDuvo", {kErrorCommunication, 0}, kWarningNotReady, ReadyForCleaning);
}

bool Page1K::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer = OpenLayer(u"applyAction", nullptr, {kErrorCommunication, 0});
    if (!layer) {
        return true;
    }
    // The check gets the layer by reference to its owner, so the helpers it calls can act on the
    // open link itself.
    return CompleteCheck(layer, [this](std::unique_ptr<IMCommLayer>& open) { return checkRibbonDuvo(open); });
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningFamilyPage(frame, services, logger, context, u"Page2K", 2, 4, text::kStepCleaningCard, text::kHelp) {
    view_ = new Page2UI(frame, services, logger, context, 2);
    initActionPage();
}

void Page2K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Step().WithHelp());
}

// One cleaning attempt on a link of its own. The firmware has to be read first because it decides
// which cleaning command is sent; the numbered log tags tell which step failed.
int Page2K::retryCleaning() {
    LogStep(u"retryCleaning");
    std::unique_ptr<IMCommLayer> layer = OpenLayer(u"retryCleaning", "[Fail 1]", {kErrorCommunication, 0});
    std::string firmware;
    uint32_t count = 0;
    // The test of layer comes first, so no exchange is tried on a link that did not open.
    if (!layer || !Exchanged(layer, u"retryCleaning", kFirmwareCommand, kShortTimeoutMs, &firmware, "[Fail 2]",
                             "[Fail 3]", {kErrorCommunication, 0}, &count)) {
        return kFailed;
    }
    // An exchange that succeeded with a count of 0 is reported as a refusal, and no cleaning
    // command is sent without a firmware reply.
    if (count == 0) {
        LogStep(u"retryCleaning", "[Fail 4]");
        Fail(layer, kErrorRefused, context_->driverType);
        return kFailed;
    }
    std::string reply;
    // The wait is 100 seconds here, against 5 for the firmware query.
    if (!Exchanged(layer, u"retryCleaning", CleaningCommandFor(firmware), kCleaningTimeoutMs, &reply, "[Fail 5]",
                   "[Fail 6]", {kErrorCommunication, 0})) {
        return kFailed;
    }
    // Through the centre service the printer's pending cleaning error is acknowledged, whatever the answer.
    const int type = context_->driverType;
    // "DUVO" leads to warning 9 with 0, "FEEDER EMPTY" to warning 8 with the driver type; the
    // entries after them cover the other outcomes.
    return AnswerCleaning(layer, reply,
                          {{kDuvo, kWarningDuvo, 0, "[Retry Bad Cart Type]"},
                           {kFeederEmpty, kWarningFeederEmpty, type, "[Retry Feeder Empty]"},
                           "[Fail 7]",
                           {kErrorRefused, type},
                           {kErrorCommunication, 0},
                           {kErrorRefused, type}});
}

bool Page2K::applyAction() {
    LogStep(u"applyAction");
    // Any result but kPassed leaves without emitActionComplete. The return value is true either
    // way, so it does not tell whether the cleaning worked.
    if (UntilSettled([this] { return retryCleaning(); }) != kPassed) {
        return true;
    }
    if (context_->commLayerType == kCommLayerCentre) {
        LogStep(u"applyAction", "[RefreshClnInfo]");
        std::unique_ptr<IQLComGlobal> global(FactoryQLComGlobal::Build(logger_));
        // The refresh is an extra: without a global object it is skipped and the page still
        // completes.
        if (global) {
            global->RequestCleaningInfoRefresh(context_->printerName, 1, 0, 0);
        }
    }
    LogStep(u"applyAction", "[Pass]");
    emitActionComplete();
    return true;
}

// Adds no action to InfoPage; it takes the First button set although it is the third page of four.
Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page3K", 3, 4, text::kStepInformation, text::kHelpCounters,
               PageButtons::First().WithHelp(), false) {
    view_ = new Page3UI(frame, services, logger, context, 3);
    initActionPage();
}

// The last page also adds only its view, with the closing buttons.
Page4K::Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page4K", 4, 4, text::kStepEnd, text::kHelp, PageButtons::Closing(),
               false) {
    view_ = new Page4UI(frame, services, logger, context, 4);
    initActionPage();
}

} // namespace wizard
