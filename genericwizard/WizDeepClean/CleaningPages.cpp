/*
 * Runs a cleaning sequence on the printer for two wizard pages, each of which supplies its own
 * command, checks, error numbers and log tags through RunMessages. applyAction drives
 * retryCleaning through UntilSettled; a run opens a new layer, may check the firmware and send the
 * forced-entry commands, then sends the cleaning command and leaves the reply to AnswerCleaning. A
 * failure is reported where it is found, and the callers above only pass the result on.
 */
#include "CleaningPages.h"

#include "Factories.h"
#include "IQLComGlobal.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"

namespace wizard {

namespace {

constexpr const char* kFirmwareCommand = "Rfv";
constexpr const char* kOk = "OK";
constexpr const char* kDuvo = "DUVO";
constexpr const char* kFeederEmpty = "FEEDER EMPTY";
constexpr uint32_t kShortTimeoutMs = 5000;
constexpr uint32_t kCleaningTimeoutMs = 100000;
constexpr int kErrorCommunication = 6;
constexpr int kErrorCleaning = 7;
constexpr int kErrorRefused = 8;

} // namespace

Page2UI::Page2UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, 2) {}

Page4UI::Page4UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context)
    : PageWebView(frame, services, logger, context, 4) {}

// Sends the "#"-separated parts of forceEntryCmd one by one and stops at the first not answered
// with exactly "OK": for "A#B#C" with B refused, C is not sent. On false the failure has already
// gone to Fail together with the layer, so the caller must only return.
bool CleaningPage::SendForceEntry(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"retryCleaning", "[Force entry]");
    // Empty parts are kept: "A##B" makes three commands, the middle one empty.
    const QStringList commands = context_->forceEntryCmd.split("#", Qt::KeepEmptyParts);
    for (const QString& command : commands) {
        const QString tag = "[Force entry] [" + command + "]";
        LogStep(u"retryCleaning", tag);
        const QByteArray text = command.toLatin1();
        // A command that does not fit the command buffer is refused before anything is sent.
        if (text.size() > kMaxCommandText) {
            LogStep(u"retryCleaning", tag + " [Fail 3]");
            Fail(layer, kErrorRefused, 0);
            return false;
        }
        std::string reply;
        switch (SendCommand(*layer, text.toStdString(), kShortTimeoutMs, &reply)) {
        case Exchange::WriteFailed:
            LogStep(u"retryCleaning", tag + " [Fail 1]");
            Fail(layer, kErrorCommunication, context_->driverType);
            return false;
        case Exchange::ReadFailed:
            LogStep(u"retryCleaning", tag + " [Fail 2]");
            Fail(layer, kErrorCommunication, context_->driverType);
            return false;
        case Exchange::Done:
            break;
        }
        if (reply != kOk) {
            LogStep(u"retryCleaning", tag + " [Fail 3]");
            Fail(layer, kErrorRefused, 0);
            return false;
        }
        LogStep(u"retryCleaning", tag + " [Pass]");
    }
    return true;
}

// A retry starts here again with a new layer, so the firmware check and the forced entry are
// repeated too, not just the cleaning command.
int CleaningPage::retryCleaning() {
    const Messages m = RunMessages();
    LogStep(u"retryCleaning");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (layer && m.timeoutBeforeOpen) {
        layer->SetTimeout(kShortTimeoutMs);
    }
    if (!layer || !layer->Open(context_->printerName)) {
        // With timeoutBeforeOpen the page's own tags give "[Fail 1]" to a failed write, so a
        // failed open is logged without a tag.
        if (!m.timeoutBeforeOpen) {
            LogStep(u"retryCleaning", "[Fail 1]");
        }
        Fail(layer, kErrorCommunication, context_->driverType);
        return 1;
    }
    const Error communication{kErrorCommunication, context_->driverType};
    if (m.firmwareCheck) {
        std::string reply;
        uint32_t count = 0;
        if (!Exchanged(layer, u"retryCleaning", kFirmwareCommand, kShortTimeoutMs, &reply, "[Fail 2]", "[Fail 3]",
                       communication, &count)) {
            return kFailed;
        }
        // The exchange itself worked but brought nothing back, so this is cleaning error 7, not
        // communication error 6.
        if (count == 0) {
            LogStep(u"retryCleaning", "[Fail 4]");
            Fail(layer, kErrorCleaning, context_->driverType);
            return kFailed;
        }
        // The minimum itself is accepted: 1215 goes on, 1214 ends with error 7.
        if (FirmwareNumber(reply) < kMinimumFirmware) {
            LogStep(u"retryCleaning", "[Fail 8]");
            Fail(layer, kErrorCleaning, context_->driverType);
            return kFailed;
        }
    }
    // Comes after the firmware check and before the cleaning command, so a refused entry ends the
    // run before any cleaning starts.
    if (context_->forceEntry == 1 && !SendForceEntry(layer)) {
        return kFailed;
    }
    std::string reply;
    if (!Exchanged(layer, u"retryCleaning", m.command, kCleaningTimeoutMs, &reply, m.writeFailTag, m.readFailTag,
                   communication)) {
        return kFailed;
    }
    // Through the centre service the printer's pending cleaning error is acknowledged.
    return AnswerCleaning(layer, reply,
                          {{kDuvo, m.duvoWarning, m.duvoPrinterType, "[Retry Bad Cart Type]"},
                           {kFeederEmpty, m.feederWarning, m.feederPrinterType, "[Retry Feeder Empty]"},
                           m.otherReplyTag,
                           {m.otherReplyError, m.otherReplyPrinterType},
                           communication,
                           {m.ackError, m.ackPrinterType}});
}

bool CleaningPage::applyAction() {
    LogStep(u"applyAction");
    if (UntilSettled([this] { return retryCleaning(); }) == kPassed) {
        // The refresh is optional: without a global object it is skipped and the step still
        // passes.
        if (context_->commLayerType == kCommLayerCentre) {
            LogStep(u"applyAction", "[RefreshClnInfo]");
            std::unique_ptr<IQLComGlobal> global(FactoryQLComGlobal::Build(logger_));
            if (global) {
                global->RequestCleaningInfoRefresh(context_->printerName, 1, 0, 0);
            }
        }
        LogStep(u"applyAction", "[Pass]");
        emitActionComplete();
    }
    // True is returned after a failure as well; only emitActionComplete above marks the pass.
    return true;
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningPage(frame, services, logger, context, u"Page2K", 2, text::kStepCleaningCard, text::kHelp) {
    view_ = new Page2UI(frame, services, logger, context);
    initActionPage();
}

void Page2K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::Step().WithHelp());
}

// The values are matched to the fields of Messages by position, and neighbouring integers can be
// swapped without a compile error. Here "DUVO" gives warning 14 with the driver type, and "FEEDER
// EMPTY" gives warning 10 with printer type 0.
CleaningPage::Messages Page2K::RunMessages() const {
    const int type = context_->driverType;
    return {"Scp;T card",   true, false,          14,   type,       10,         0,
            kErrorCleaning, type, kErrorCleaning, type, "[Fail 5]", "[Fail 6]", "[Fail 7]"};
}

Page4K::Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningPage(frame, services, logger, context, u"Page4K", 4, text::kStepAdhesiveCard, text::kHelpAdhesive) {
    view_ = new Page4UI(frame, services, logger, context);
    initActionPage();
}

void Page4K::initActionPage() {
    WizardActionPage::initActionPage();
    SetButtons(PageButtons::First().WithHelp());
}

// The printer types are the other way round from Page2K: 0 with warning 13, the driver type with
// warning 12. Any other reply is error 8, and no firmware check is made.
CleaningPage::Messages Page4K::RunMessages() const {
    const int type = context_->driverType;
    return {"Scp;Adhesive card", false, true,          13, 0,          12,         type,
            kErrorRefused,       0,     kErrorRefused, 0,  "[Fail 1]", "[Fail 2]", "[Fail 3]"};
}

} // namespace wizard
