#pragma once
// The pages of the magnetic-encoder test: four information pages, the test page and the closing page.
#include "InfoPage.h"
#include "PageWebView.h"

namespace wizard {

// The page views: each shows its HTML page.
class Page1UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};
class Page2UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};
// Links of this view open inside it, and it keeps the web view's own context menu.
class Page3UI : public PageWebView {
public:
    Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
            int documentId);
};
class Page4UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};
class Page5UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};
class Page6UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};

class Page1K : public InfoPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
};

class Page2K : public InfoPage {
    Q_OBJECT
public:
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page3K : public InfoPage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page4K : public InfoPage {
    Q_OBJECT
public:
    Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

// The magnetic test: "Samss;P;h" must be answered "OK"; otherwise the card is ejected.
class Page5K : public PrinterPage {
    Q_OBJECT
public:
    Page5K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;

private:
    void FailTest(std::unique_ptr<IMCommLayer>& layer);
};

class Page6K : public InfoPage {
    Q_OBJECT
public:
    Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

} // namespace wizard
