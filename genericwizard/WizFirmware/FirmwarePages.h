#pragma once
// The pages the LCD and laminator firmware wizards share: a page that shows one HTML document, the printer
// check (one status bit tells whether the printer carries the option), and the firmware file page that sends
// the whole file in one "Df" block, waits for "OK", polls the busy bit and waits for the printer to settle.
#include "FirmwareData.h"
#include "IMCommLayer.h"
#include "WizardActionPage.h"

#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebView;

namespace wizard {

class MainWizardFrameUI;

// A page of a firmware wizard: its place in the list is its number, one higher with the printer-selection page.
class FirmwarePage : public WizardActionPage {
    Q_OBJECT
public:
    // number: 1 for the first page after the printer selection; last: the number of the closing page.
    FirmwarePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                 WizardContext* context, const char16_t* className, int number, int last, const QString& titleId);

protected:
    int Shift() const;
    MainWizardFrameUI* frame_;
};

// A view that shows one HTML document of the wizard's resources; links open outside the wizard (web addresses
// only).
class FirmwareHtmlView : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    FirmwareHtmlView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, WizardContext* context,
                     int documentId);
    QWidget* getWidget() override { return this; }
    QWebView* WebView() const { return webView_; }

public slots:
    void retranslateUI();

private slots:
    void LinkClickedSlot(const QUrl& url);

private:
    QWebView* webView_;
    ITransversalServicesProvider* services_;
    WizardContext* context_;
    int documentId_;
};

// The printer check: the printer must answer a status read (else error 4) and carry the option that status
// byte statusByte, bit mask shows (else error 6, nothing sent).
class FirmwarePrinterCheckPage : public FirmwarePage {
    Q_OBJECT
public:
    FirmwarePrinterCheckPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                             WizardContext* context, int last, const QString& titleId, int statusByte, uint8_t mask);
    void initActionPage() override;

protected:
    bool applyAction() override;

private:
    int statusByte_;
    uint8_t mask_;
};

// The closing page: shows an HTML document; its Next ends the wizard.
class FirmwareClosingPage : public FirmwarePage {
    Q_OBJECT
public:
    FirmwareClosingPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                        WizardContext* context, int number, const QString& titleId, int documentId);
    void initActionPage() override;

protected:
    bool applyAction() override;
};

// What the two members of the firmware file page differ in.
struct FirmwareMember {
    const char16_t* className; // log tag of the page
    QString filter;
    QString captionId;
    QString titleTextId, text1Id, text2Id, buttonTextId, noteTextId;
    uint32_t timeoutMs = 120000;
    int busyByte = 7;
    uint8_t busyMask = 0x02;
    int settleMs = 25000;
};

// The block "Df" sends: ESC "Df;<size>;" data ";" XOR-of-data CR ".". Empty when it cannot be allocated.
std::vector<char> BuildFirmwareBlock(const char* data, size_t size);

class FirmwareFileView;

class FirmwareFilePage : public FirmwarePage {
    Q_OBJECT
public:
    // The wait between status polls and the default deadline of the busy poll.
    static constexpr int kPollMs = 3000;
    static constexpr int kDefaultBusyDeadlineMs = 15 * 60 * 1000;

    // member: the values for the current choice (LCD: they follow FirmwareWizardData::updateType).
    FirmwareFilePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                     WizardContext* context, int number, int last, const QString& titleId,
                     std::function<FirmwareMember()> member);
    void initActionPage() override;
    FirmwareMember Member() const { return member_(); }
    // Sends the file to the printer; true only when the printer took it and finished with it.
    bool OnDownloadFw(const std::u16string& path);

signals:
    void initActionPageUI();

public slots:
    void onFirmwareSelected(bool selected);

protected:
    bool applyAction() override;

private:
    bool Fail(int code);
    std::function<FirmwareMember()> member_;
};

class FirmwareFileView : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    FirmwareFileView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, FirmwareFilePage* page);
    QWidget* getWidget() override { return this; }
    QLineEdit* PathEdit() const { return path_; }

signals:
    void firmwareSelected(bool selected);

public slots:
    void onBrowseClicked();
    void onInitActionPageUI();
    void retranslateUI();

private:
    QString Text(const QString& id) const;
    ITransversalServicesProvider* services_;
    FirmwareFilePage* page_;
    QLabel* title_;
    QLabel* text1_;
    QLabel* text2_;
    QLabel* note_;
    QLineEdit* path_;
    QPushButton* browse_;
};

} // namespace wizard
