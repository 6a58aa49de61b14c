#pragma once
// The pages of the log wizard: two display pages, the log choice that writes the debug-log switches, and the
// closing page.
#include "InfoPage.h"
#include "PageWebView.h"
#include "WizardTextIds.h"

class QButtonGroup;
class QLabel;
class QRadioButton;

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kHelpMore = "51";         // more.html
constexpr const char* kStepIntroduction = "71"; // "Introduction"
constexpr const char* kStepDebugLogs = "72";    // "The debug logs"
constexpr const char* kStepLogChoice = "73";    // "Log choice"
constexpr const char* kStepEnd = "74";          // "End"

} // namespace text

// The page views with an HTML page.
class Page1UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};
class Page2UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};
class Page4UI : public PageWebView {
public:
    using PageWebView::PageWebView;
};

// The log choice: the configured levels (id 1, chosen at start) or 0 for every switch (id 0).
class Page3UI : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    QWidget* getWidget() override { return this; }
    QRadioButton* LevelsButton() const { return levels_; }
    QRadioButton* ZerosButton() const { return zeros_; }

public slots:
    void retranslateUI();
    void RadioButtonClicked(int id);

private:
    QString Text(const QString& id) const;

    QLabel* title_ = nullptr;
    QLabel* upper_ = nullptr;
    QRadioButton* levels_ = nullptr;
    QRadioButton* zeros_ = nullptr;
    QLabel* lower_ = nullptr;
    QButtonGroup* group_ = nullptr;
    ITransversalServicesProvider* services_;
    WizardContext* context_;
};

class Page1K : public InfoPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page2K : public InfoPage {
    Q_OBJECT
public:
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

// Writes the switches listed in the log configuration file under HKLM "Software\Kyvern Duvo Printer".
class Page3K : public PrinterPage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;

private:
    MainWizardFrameUI* frame_;
};

class Page4K : public InfoPage {
    Q_OBJECT
public:
    Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

} // namespace wizard
