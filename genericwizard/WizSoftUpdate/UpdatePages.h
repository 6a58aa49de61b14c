#pragma once
// The seven pages of the software-update wizard: the update check (component list, version comparison), the
// suite package download and its start, the printer choice with the firmware check, the firmware package
// download, the firmware command line and the closing page. The download pages share one transfer machinery:
// one GET at a time with its redirects, the file written as it arrives, a connectivity watchdog and the wait
// box's button to cancel.
#include "UpdateSupport.h"
#include "WizardActionPage.h"
#include "WizardTextIds.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class IWaitDialogHelperManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkReply;
class QPushButton;

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kStepUpdateCheck = "70";          // "Update check"
constexpr const char* kStepSoftwareDownload = "71";     // "Software download"
constexpr const char* kStepSoftwareInstallation = "72"; // "Software installation"
constexpr const char* kStepPrinterFirmware = "73";      // "Printer firmware"
constexpr const char* kStepFirmwareDownload = "74";     // "Firmware download"
constexpr const char* kStepFirmwareInstallation = "75"; // "Firmware installation"
constexpr const char* kStepEnd = "76";                  // "End"

} // namespace text

class MainWizardFrameUI;

// A page of this wizard: its indices are given, its warning answers are addressed by its index.
class UpdatePage : public WizardActionPage {
    Q_OBJECT
public:
    UpdatePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context, const char16_t* className, int index, int previous, int next,
               const QString& titleId);
    void setNextPageIndex(int index) { nextIndex_ = index; }

protected:
    SoftUpdateData* Data() const { return SoftUpdateData::Current(); }
    // Runs work on the global thread pool while this thread waits in a local event loop.
    template <typename T> T RunTask(std::function<T()> work);
    IWaitDialogHelperManager* WaitBox() const;
    void PrepareWaitBox();
    MainWizardFrameUI* frame_;
};

// The transfer of one file by a page (the update check and the two package pages).
class DownloadPage : public UpdatePage {
    Q_OBJECT
public:
    static constexpr int kWatchdogMs = 15000;
    // A settings-file value that replaces the watchdog's interval (a test's shorter one).
    static constexpr const char* kWatchdogKey = "DownloadWatchdogMs";
    static constexpr int kMaxRedirects = 10;

    using UpdatePage::UpdatePage;
    ~DownloadPage() override;
    int downloadState() const { return downloadState_; }
    QNetworkReply* currentReply() const { return reply_; }

signals:
    void downloadFinished();

public slots:
    void onHttpReadyRead();
    void onHttpFinished();
    void onCheckInternetConnection();
    void onCancelDownload();

protected:
    // Creates the file at downloadPath_, a new watchdog, starts the request for url_ and waits until the
    // transfer has ended (downloadState_ 0 or 2).
    void Transfer();
    void startRequest();

    QUrl url_;
    QString downloadPath_;
    std::unique_ptr<QFile> downloadFile_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    int downloadState_ = -1;
    std::unique_ptr<QTimer> watchdog_;
    int redirects_ = 0;
    // The watchdog's connectivity test runs while this thread waits in a local event loop; the end of the
    // transfer (its finish, a cancel, the page's end) stops it, so nothing waits for its pings.
    std::atomic<bool> stopSweep_{false};
    bool sweepRunning_ = false;
};

// Step 1: the download folder, the component list and the version comparison.
class Page1UI : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    Page1UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services);
    QWidget* getWidget() override { return this; }
    QLineEdit* FolderEdit() const { return folder_; }
    // Takes the folder as if the user had picked it in the folder dialog.
    void ChooseFolder(const QString& folder);

signals:
    void folderSelected(bool selected);

public slots:
    void retranslateUI();
    void onBrowseClicked();

private:
    ITransversalServicesProvider* services_;
    QLabel* title_;
    QLabel* text1_;
    QLabel* text2_;
    QLabel* text3_;
    QLineEdit* folder_;
    QPushButton* browse_;
};

class Page1K : public DownloadPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    void startAction() override;

public slots:
    void onFolderSelected(bool selected);

private:
    bool applyAction1();
    void applyAction2();
};

// The texts of the two package pages: title, message with the change-log link, footer.
class PackageView : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    // software: the suite's page (texts 100 to 103), else the firmware's (120 to 123).
    PackageView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, bool software);
    QWidget* getWidget() override { return this; }
    QLabel* Message() const { return message_; }
    QLabel* Title() const { return title_; }

public slots:
    void retranslateUI();

private slots:
    void onLinkActivated(const QString& link);

private:
    ITransversalServicesProvider* services_;
    MainWizardFrameUI* frame_;
    bool software_;
    QLabel* title_;
    QLabel* message_;
    QLabel* footer_;
};

// Steps 2 and 5: download and check of the suite package or the firmware package.
class PackagePage : public DownloadPage {
    Q_OBJECT
public:
    PackagePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                WizardContext* context, bool software);
    void initActionPage() override;
    void startAction() override;
    // The page's component: the suite's, or the firmware of the chosen printer's driver.
    quillon::ICmpItemManager* Component() const;
    // The downloaded file's digest equals the component's (letter case aside).
    bool isDownloadValid() const;

signals:
    void specialRefreshUI();

protected:
    void onRollbackAction() override;

private:
    bool applyAction1();
    int applyAction2();
    bool software_;
};

// Step 3: the suite installer's start.
class Page3K : public UpdatePage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

protected:
    bool applyAction() override;
};

// Step 4: the printer choice and the firmware check.
class Page4UI : public QWidget, public IWizardActionPageUI {
    Q_OBJECT
public:
    Page4UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, WizardContext* context);
    QWidget* getWidget() override { return this; }
    QComboBox* Printers() const { return printers_; }

signals:
    void printerSelected(bool selected);
    void specialRefreshUI();

public slots:
    void LoadSettings();
    void PrinterComboBoxIndexChanged(int index);
    void ManageRefreshPushButton();
    void retranslateUI();

private:
    ITransversalServicesProvider* services_;
    WizardContext* context_;
    PrinterMap printerTable_;
    QLabel* title_;
    QLabel* text1_;
    QLabel* text2_;
    QLabel* footer_;
    QComboBox* printers_;
    QPushButton* refresh_;
};

class Page4K : public UpdatePage {
    Q_OBJECT
public:
    Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    bool GetFirmwareVersion(QString* version);
    bool isPrinterReachable();

public slots:
    void onSelectedPrinter(bool selected);

protected:
    bool applyAction() override;
    void onRollbackAction() override;
};

// Step 6: the firmware command line with the downloaded file.
class Page6K : public UpdatePage {
    Q_OBJECT
public:
    Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    // The program and its arguments "WzFWCmdLine" gives once split and filled in.
    QStringList FirmwareCommand() const;

protected:
    bool applyAction() override;
};

// Step 7: the closing page, whose document follows what was done.
class Page7K : public UpdatePage {
    Q_OBJECT
public:
    Page7K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;

signals:
    void specialRefreshUI();

protected:
    bool applyAction() override;
};

// Starts a program with its argument vector in folder, detached, never through a shell. True when it started.
bool StartProgram(const QString& program, const QStringList& arguments, const QString& folder);
// The file exists, can be read and its SHA-1 equals sha1 (letter case aside).
bool FileMatchesDigest(const QString& path, const QString& sha1);

} // namespace wizard
