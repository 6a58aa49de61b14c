#pragma once
// Pages 5 and 6 of the advanced cleaning: information and end; Next moves on without printer work.
#include "InfoPage.h"
#include "PageWebView.h"

namespace wizard {

class Page5UI : public PageWebView {
    Q_OBJECT
public:
    Page5UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page6UI : public PageWebView {
    Q_OBJECT
public:
    Page6UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page5K : public InfoPage {
    Q_OBJECT
public:
    Page5K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page6K : public InfoPage {
    Q_OBJECT
public:
    Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
};

} // namespace wizard
