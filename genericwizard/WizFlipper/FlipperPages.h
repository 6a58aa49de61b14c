#pragma once
// The pages of the flip-over activation: the module not yet reported, the cover open and the ribbon out, the
// wait for the module, two information pages and the closing page.
#include "CleaningFamilyPage.h"
#include "InfoPage.h"
#include "PageWebView.h"
#include "WizardTextIds.h"

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kStepBeforeActivation = "71"; // "Before the activation"
constexpr const char* kStepOpenCover = "72";        // "Open the cover"
constexpr const char* kStepActivation = "73";       // "Activation"
constexpr const char* kStepInformation = "74";      // "Information"
constexpr const char* kStepMoreInformation = "75";  // "Information"
constexpr const char* kStepEnd = "76";              // "End"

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
class Page3UI : public PageWebView {
public:
    using PageWebView::PageWebView;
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

// The flip-over module must not be reported yet.
class Page1K : public CleaningFamilyPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;
};

// The cover must be open and the ribbon out.
class Page2K : public CleaningFamilyPage {
    Q_OBJECT
public:
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    // 0 pass, 1 stop (error raised and the layer gone, or warning declined), 2 retry.
    int checkRibbon(std::unique_ptr<IMCommLayer>& layer);

protected:
    bool applyAction() override;
};

// Waits (20 polls one second apart, at least 10 s) for the printer to report the flip-over module.
class Page3K : public PrinterPage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;

private:
    // The least time from the first poll that the module is given to settle once it is reported.
    int leastWaitMs_;
};

class Page4K : public InfoPage {
    Q_OBJECT
public:
    Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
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
};

} // namespace wizard
