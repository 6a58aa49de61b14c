#pragma once
// The pages of the LCD calibration: the LCD check with the calibration command, and the closing page.
#include "CleaningFamilyPage.h"
#include "InfoPage.h"
#include "PageWebView.h"
#include "WizardTextIds.h"

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kStepCalibration = "71"; // "LCD calibration"
constexpr const char* kStepCalibrate = "72";   // "Calibrate"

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

// A printer with an LCD panel gets "Clcd;Tcal"; its reply is not awaited.
class Page1K : public CleaningFamilyPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;
};

class Page2K : public InfoPage {
    Q_OBJECT
public:
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

} // namespace wizard
