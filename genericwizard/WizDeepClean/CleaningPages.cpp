#include "CleaningPages.h"

#include "Factories.h"
#include "IQLComGlobal.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"

namespace wizard {

namespace {

constexpr const char* kFirmwareCommand = "Rfv";
constexpr const char* kAckCommand = "Scs";
constexpr const char* kOk = "OK";
constexpr const char* kDuvo = "DUVO";
constexpr const char* kFeederEmpty = "FEEDER EMPTY";
constexpr uint32_t kShortTimeoutMs = 5000;
constexpr uint32_t kCleaningTimeoutMs = 100000;
constexpr uint32_t kAckTimeoutMs = 30000;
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

bool CleaningPage::SendForceEntry(std::unique_ptr<IMCommLayer>& layer) {
    LogStep(u"retryCleaning", "[Force entry]");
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

int CleaningPage::retryCleaning() {
    const Messages m = RunMessages();
    LogStep(u"retryCleaning");
    std::unique_ptr<IMCommLayer> layer = MakeLayer();
    if (layer && m.timeoutBeforeOpen) {
        layer->SetTimeout(kShortTimeoutMs);
    }
    if (!layer || !layer->Open(context_->printerName)) {
        if (!m.timeoutBeforeOpen) {
            LogStep(u"retryCleaning", "[Fail 1]");
        }
        Fail(layer, kErrorCommunication, context_->driverType);
        return 1;
    }
    if (m.firmwareCheck) {
        std::string reply;
        uint32_t count = 0;
        const Exchange exchange = SendCommand(*layer, kFirmwareCommand, kShortTimeoutMs, &reply, &count);
        if (exchange != Exchange::Done) {
            LogStep(u"retryCleaning", exchange == Exchange::WriteFailed ? "[Fail 2]" : "[Fail 3]");
            Fail(layer, kErrorCommunication, context_->driverType);
            return 1;
        }
        if (count == 0) {
            LogStep(u"retryCleaning", "[Fail 4]");
            Fail(layer, kErrorCleaning, context_->driverType);
            return 1;
        }
        if (FirmwareNumber(reply) < kMinimumFirmware) {
            LogStep(u"retryCleaning", "[Fail 8]");
            Fail(layer, kErrorCleaning, context_->driverType);
            return 1;
        }
    }
    if (context_->forceEntry == 1 && !SendForceEntry(layer)) {
        return 1;
    }
    std::string reply;
    const Exchange exchange = SendCommand(*layer, m.command, kCleaningTimeoutMs, &reply);
    if (exchange != Exchange::Done) {
        LogStep(u"retryCleaning", exchange == Exchange::WriteFailed ? m.writeFailTag : m.readFailTag);
        Fail(layer, kErrorCommunication, context_->driverType);
        return 1;
    }
    int result = 1;
    bool acknowledge = false;
    if (reply == kOk) {
        LogStep(u"retryCleaning", "[Pass]");
        result = 0;
    } else if (reply == kDuvo) {
        if (AskWarning(m.duvoWarning, m.duvoPrinterType)) {
            LogStep(u"retryCleaning", "[Retry Bad Cart Type]");
            result = 2;
        }
        acknowledge = true;
    } else if (reply == kFeederEmpty) {
        if (AskWarning(m.feederWarning, m.feederPrinterType)) {
            LogStep(u"retryCleaning", "[Retry Feeder Empty]");
            result = 2;
        }
        acknowledge = true;
    } else {
        LogStep(u"retryCleaning", m.otherReplyTag);
        Fail(layer, m.otherReplyError, m.otherReplyPrinterType);
        return 1;
    }
    // Through the centre service the printer's pending cleaning error is acknowledged.
    if (acknowledge && context_->commLayerType == kCommLayerCentre) {
        LogStep(u"retryCleaning", "[AckError]");
        std::string ack;
        const Exchange sent = SendCommand(*layer, kAckCommand, kAckTimeoutMs, &ack);
        if (sent != Exchange::Done) {
            LogStep(u"retryCleaning", sent == Exchange::WriteFailed ? "[AckError] [Fail 1]" : "[AckError] [Fail 2]");
            Fail(layer, kErrorCommunication, context_->driverType);
            return 1;
        }
        if (ack != kOk) {
            LogStep(u"retryCleaning", "[AckError] [Fail 3]");
            Fail(layer, m.ackError, m.ackPrinterType);
            return 1;
        }
        LogStep(u"retryCleaning", "[AckError] [Pass]");
    }
    layer->Close();
    layer.reset();
    return result;
}

bool CleaningPage::applyAction() {
    LogStep(u"applyAction");
    int result = retryCleaning();
    while (result == 2) {
        result = retryCleaning();
    }
    if (result == 0) {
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
    return true;
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningPage(frame, services, logger, context, u"Page2K", 2, "72", "50") {
    view_ = new Page2UI(frame, services, logger, context);
    initActionPage();
}

void Page2K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFlags(true, true, true, false, false, false, false);
}

CleaningPage::Messages Page2K::RunMessages() const {
    const int type = context_->driverType;
    return {"Scp;T card",   true, false,          14,   type,       10,         0,
            kErrorCleaning, type, kErrorCleaning, type, "[Fail 5]", "[Fail 6]", "[Fail 7]"};
}

Page4K::Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningPage(frame, services, logger, context, u"Page4K", 4, "74", "51") {
    view_ = new Page4UI(frame, services, logger, context);
    initActionPage();
}

void Page4K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFlags(true, false, true, false, true, false, false);
}

CleaningPage::Messages Page4K::RunMessages() const {
    const int type = context_->driverType;
    return {"Scp;Adhesive card", false, true,          13, 0,          12,         type,
            kErrorRefused,       0,     kErrorRefused, 0,  "[Fail 1]", "[Fail 2]", "[Fail 3]"};
}

} // namespace wizard
