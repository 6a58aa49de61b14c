#pragma once
// The modal dialog of a page's error, warning or notice: a banner with icon and kind title, the event's HTML
// page (chosen by event ID, driver type and language), Help, and one button (error, notice) or two (warning:
// Continue accepts, Return rejects).
#include <QDialog>
#include <QString>
#include <QUrl>

class ITransversalServicesProvider;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWebView;
struct WizardContext;

namespace wizard {

class ILogger;
class IWizardFrame;

class EventDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kError = "ERROR";
    static constexpr const char* kWarning = "WARNING";
    static constexpr const char* kInfo = "INFO";

    // kind: kError, kWarning or kInfo (anything else is a warning). helpTarget: document or address that Help
    // opens ("%ID_DRVTYPE%" replaced by the driver-type name); parameter: suffix of the page path.
    EventDialog(IWizardFrame* frame, const QString& kind, ILogger* logger, ITransversalServicesProvider* services,
                WizardContext* context, int eventId, int printerType, bool helpHidden, const QString& helpTarget,
                const QString& parameter);

    void SetContinueButtonText(const QString& textId);
    void SetReturnButtonText(const QString& textId);

    // For checks and screenshots.
    QWebView* WebView() const { return webView_; }
    QLabel* Banner() const { return banner_; }
    QPushButton* HelpButton() const { return helpButton_; }
    QPushButton* ContinueButton() const { return continueButton_; }
    QPushButton* ReturnButton() const { return returnButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QHBoxLayout* ButtonRow() const { return buttonRow_; }

public slots:
    void onContinueClicked();
    void onReturnClicked();
    void onHelpClicked();
    void LinkClickedSlot(const QUrl& url);

private:
    QString Text(const QString& id) const;
    QString ImagePath(const QString& id) const;
    QPushButton* MakeButton(const QString& textId);

    IWizardFrame* frame_;
    ILogger* logger_;
    ITransversalServicesProvider* services_;
    WizardContext* context_;
    QVBoxLayout* mainLayout_ = nullptr;
    QLabel* banner_ = nullptr;
    QWebView* webView_ = nullptr;
    QLabel* icon_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    QPushButton* returnButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QString helpTarget_;
};

} // namespace wizard
