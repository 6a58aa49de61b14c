#pragma once
// Pages 2 and 4 of the advanced cleaning: the printer runs its cleaning sequence with a cleaning card
// ("Scp;T card") and with an adhesive card ("Scp;Adhesive card"), retried for as long as the user asks.
#include "DeepCleanPage.h"
#include "PageWebView.h"

namespace wizard {

class Page2UI : public PageWebView {
    Q_OBJECT
public:
    Page2UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page4UI : public PageWebView {
    Q_OBJECT
public:
    Page4UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

// The run both pages share; the page decides its cleaning command and its messages.
class CleaningPage : public DeepCleanPage {
    Q_OBJECT
public:
    // Firmware versions below this cannot run the cleaning (checked by the cleaning-card page).
    static constexpr int kMinimumFirmware = 1215;

    using DeepCleanPage::DeepCleanPage;
    // 0 the printer cleaned, 1 failed (error or declined warning raised), 2 the user asked for a retry.
    int retryCleaning();

protected:
    bool applyAction() override;

    struct Messages {
        const char* command;
        bool firmwareCheck;
        bool timeoutBeforeOpen;
        int duvoWarning;
        int duvoPrinterType;
        int feederWarning;
        int feederPrinterType;
        int otherReplyError;
        int otherReplyPrinterType;
        int ackError;
        int ackPrinterType;
        const char* writeFailTag;
        const char* readFailTag;
        const char* otherReplyTag;
    };
    virtual Messages RunMessages() const = 0;

private:
    bool SendForceEntry(std::unique_ptr<IMCommLayer>& layer);
};

class Page2K : public CleaningPage {
    Q_OBJECT
public:
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    Messages RunMessages() const override;
};

class Page4K : public CleaningPage {
    Q_OBJECT
public:
    Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    Messages RunMessages() const override;
};

} // namespace wizard
