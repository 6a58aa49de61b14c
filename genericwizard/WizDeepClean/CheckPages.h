#pragma once
// Pages 1 and 3 of the advanced cleaning: the printer's ribbon, cover and card state before the cleaning card
// runs, and its card state after.
#include "DeepCleanPage.h"
#include "PageWebView.h"

namespace wizard {

class Page1UI : public PageWebView {
    Q_OBJECT
public:
    Page1UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void retranslateUI() override;
};

class Page3UI : public PageWebView {
    Q_OBJECT
public:
    Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page1K : public DeepCleanPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    // 0 pass, 1 fail (error raised or warning declined; the layer may have been deleted), 2 retry.
    int checkRibbonDuvo(std::unique_ptr<IMCommLayer>& layer);

protected:
    bool applyAction() override;
};

class Page3K : public DeepCleanPage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    int checkDuvo(std::unique_ptr<IMCommLayer>& layer);

protected:
    bool applyAction() override;
};

} // namespace wizard
