#pragma once
// A page view that shows one HTML document of the wizard's resources (by page ID, driver type and language)
// in a web view; links open outside the wizard. Reloads its document on the frame's refreshUI().
#include "IWizardActionPageUI.h"

#include <QUrl>
#include <QWidget>

class ITransversalServicesProvider;
class QWebView;
struct WizardContext;

namespace wizard {

class ILogger;
class MainWizardFrameUI;

class PageWebView : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    PageWebView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                WizardContext* context, int documentId);

    QWidget* getWidget() override { return this; }
    QWebView* WebView() const { return webView_; }

public slots:
    virtual void retranslateUI();

private slots:
    void LinkClickedSlot(const QUrl& url);

protected:
    void LoadDocument(int documentId);

    QWebView* webView_ = nullptr;
    ILogger* logger_;
    ITransversalServicesProvider* services_;
    WizardContext* context_;
    MainWizardFrameUI* frame_;
    int documentId_;
};

} // namespace wizard
