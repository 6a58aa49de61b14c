#pragma once
// The pages of the magnetic-encoder test: four information pages, the test page and the closing page.
#include "InfoPage.h"
#include "PageWebView.h"
#include "WizardTextIds.h"

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kHelpMore = "51";         // more.html
constexpr const char* kHelpMagnetic = "52";     // magnetic.html
constexpr const char* kStepIntroduction = "71"; // "Introduction"
constexpr const char* kStepEncoder = "72";      // "The encoder"
constexpr const char* kStepTestCard = "73";     // "The test card"
constexpr const char* kStepBeforeTest = "74";   // "Before the test"
constexpr const char* kStepTest = "75";         // "Magnetic test"
constexpr const char* kStepEnd = "76";          // "End"

} // namespace text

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
