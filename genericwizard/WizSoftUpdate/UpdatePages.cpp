/*
 * Implements the seven pages of an update wizard: choose a folder and fetch the component list,
 * download and start the software package, choose a printer, download and start its firmware.
 * SoftUpdateData carries the list, the paths and the chosen case from page to page, and each
 * page's nextIndex_ steers the route. Slow steps run through RunTask on a worker thread, while
 * Transfer runs on the page's own thread in a nested event loop. A package is matched against its
 * SHA-1 digest after the download and again before it starts.
 */
#include "UpdatePages.h"

#include "Factories.h"
#include "../WzCommon/ILogger.h"
#include "IMCommLayer.h"
#include "IQLComGlobal.h"
#include "../WzCommon/IResourceManager.h"
#include "../WzCommon/ITransversalServicesProvider.h"
#include "../WzCommon/IWaitDialogHelperManager.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"
#include "WizardRights.h"
#include "WizardWebView.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWebPage>
#include <QWebView>
#include <QtConcurrent>

#include <cstring>

namespace wizard {

namespace {

constexpr const char* kListFile = "check.xml";
constexpr const char* kListName = "CmpItemList";
// Type strings of the component list: FindComponent takes one of them, with the software target or
// the driver's name, to pick an entry.
constexpr const char* kSoftwareType = "1";
constexpr const char* kFirmwareType = "2";

// Missing services or a missing resource manager give an empty text, so the views can be built and
// refreshed without either.
QString ResourceText(ITransversalServicesProvider* services, const QString& id) {
    IResourceManager* resources = services ? services->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kText, id) : QString();
}

bool RightToLeft(ITransversalServicesProvider* services) {
    IResourceManager* resources = services ? services->GetResourceManager() : nullptr;
    return resources && resources->IsRightToLeft();
}

QLabel* TitleLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setWeight(75);
    font.setPointSize(12);
    label->setFont(font);
    label->setStyleSheet("color: red;");
    label->setWordWrap(true);
    label->setMinimumSize(410, 40);
    return label;
}

QLabel* TextLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setMinimumWidth(405);
    return label;
}

// Qt mirrors AlignLeft for right-to-left text, so in a right-to-left language both branches end at
// the right edge: a Hebrew caption through AlignLeft, a Latin one through AlignRight. The label's
// text decides, so call this after setText.
void AlignByText(QLabel* label, Qt::Alignment vertical, bool rtl) {
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (rtl) {
        horizontal = label->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight;
    }
    label->setAlignment(horizontal | vertical);
}

// The per-user store of the download folder and the language.
std::unique_ptr<QSettings> UserStore(MainWizardFrameUI* frame) {
    auto store = std::make_unique<QSettings>(
        MainWizardFrameUI::UserSettingsFile(frame ? frame->GetSettings()->value("AppRegPath") : QString()),
        QSettings::IniFormat);
    store->beginGroup("User");
    return store;
}

// The gate for downloads, redirects and clicked links. QUrl keeps the scheme in lower case, so
// HTTP passes as http; an empty or relative address has no scheme and is refused.
bool IsWebAddress(const QUrl& url) {
    return url.scheme() == "http" || url.scheme() == "https";
}

// A web view of one HTML document of the wizard's resources (variant 0); its document may follow the page data.
// Links leave the wizard for web addresses only.
class HtmlView : public QWidget, public IWizardActionPageUI {
public:
    HtmlView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, std::function<int()> documentId)
        : QWidget(frame), services_(services), documentId_(std::move(documentId)) {
        view_ = new QWebView(this);
        // Delegation makes the view emit linkClicked for each link instead of loading the target
        // itself, which is what lets the handler below decide.
        view_->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        view_->setFixedSize(420, 380);
        view_->move(5, 5);
        view_->setStyleSheet("background-color: transparent;");
        wizard::PrepareWizardWebView(view_);
        connect(view_, &QWebView::linkClicked, this, [](const QUrl& url) {
            if (IsWebAddress(url)) {
                RunShellCommand("start " + QString::fromLatin1(url.toEncoded()), QString(), false, false);
            }
        });
        if (frame) {
            connect(frame, &MainWizardFrameUI::refreshUI, this, [this] { Load(); });
        }
    }
    QWidget* getWidget() override { return this; }
    // documentId_ is called at each load, so the document can change with the page data. An id of
    // 0 or less, or a missing resource manager, leaves the view blank.
    void Load() {
        IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
        const int id = documentId_();
        const QString path = resources && id > 0 ? BackslashesToSlashes(resources->GetSectionText(
                                                       IResourceManager::kText, QString::number(id), 0, QString()))
                                                 : QString();
        view_->setUrl(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    }

private:
    ITransversalServicesProvider* services_;
    std::function<int()> documentId_;
    QWebView* view_;
};

} // namespace

// The program is detached and outlives the wizard. True says that it was started, not that it did
// its work.
bool StartProgram(const QString& program, const QStringList& arguments, const QString& folder) {
    if (program.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(program, arguments, folder);
}

// An empty digest is a mismatch, so a list entry without one cannot pass. The trial open sorts out
// missing and unreadable files before hashing; the comparison ignores case, so AB12 matches ab12.
bool FileMatchesDigest(const QString& path, const QString& sha1) {
    QFile file(path);
    if (sha1.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    file.close();
    return FileSha1Hex(path).toLower() == sha1.toLower();
}

// ---- UpdatePage ----

UpdatePage::UpdatePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                       WizardContext* context, const char16_t* className, int index, int previous, int next,
                       const QString& titleId)
    : WizardActionPage(frame, services, logger, context, className), frame_(frame) {
    // Indexes count from 0 while the class names count from 1: Page4K is index 3. The next index
    // is a starting value that a page may change in its action.
    pageIndex_ = index;
    previousIndex_ = previous;
    nextIndex_ = next;
    titleId_ = titleId;
    helpId_ = text::kHelp;
    warningNumber_ = index;
}

// Runs work on a pool thread and returns its result, while a nested event loop keeps the window
// alive. Events are handled during the call, so a click or a timer can enter the page again;
// actionRunning_ and sweepRunning_ guard against that.
template <typename T> T UpdatePage::RunTask(std::function<T()> work) {
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    QFuture<T> task = QtConcurrent::run(work);
    watcher.setFuture(task);
    // A quit sent before exec is lost, so the loop is entered only while the watcher has not
    // finished.
    if (!watcher.isFinished()) {
        loop.exec();
    }
    task.waitForFinished();
    return task.result();
}

IWaitDialogHelperManager* UpdatePage::WaitBox() const {
    return services_ ? static_cast<IWaitDialogHelperManager*>(services_->GetService(kWaitDialogServiceName)) : nullptr;
}

void UpdatePage::PrepareWaitBox() {
    if (IWaitDialogHelperManager* wait = WaitBox()) {
        wait->ResetShowDelay();
        wait->SetTitle(Text("7"));
        wait->SetText(Text("20"));
    }
}

// ---- DownloadPage ----

DownloadPage::~DownloadPage() {
    // Set before the abort: a connection test on a worker thread holds a pointer to this flag and
    // has to see it to end early.
    stopSweep_ = true;
    if (reply_) {
        reply_->abort();
    }
}

// Blocks until the file at downloadPath_ is complete or given up, and leaves the result in
// downloadState_: -1 before the request, 1 while it runs, 2 when done, 0 when failed. Call it on
// the page's thread, since the network signals arrive through the loop run here.
void DownloadPage::Transfer() {
    downloadFile_ = std::make_unique<QFile>(downloadPath_);
    redirects_ = 0;
    downloadState_ = -1;
    if (!downloadFile_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        downloadFile_.reset();
        downloadState_ = 0;
        return;
    }
    watchdog_ = std::make_unique<QTimer>();
    // The setting replaces the default when it is a number above 0; a missing value, "abc", "0"
    // and "-5" all give kWatchdogMs.
    bool intervalSet = false;
    const int intervalMs =
        frame_ && frame_->GetSettings() ? frame_->GetSettings()->value(kWatchdogKey).toInt(&intervalSet) : 0;
    watchdog_->setInterval(intervalSet && intervalMs > 0 ? intervalMs : kWatchdogMs);
    connect(watchdog_.get(), &QTimer::timeout, this, &DownloadPage::onCheckInternetConnection);
    QEventLoop loop;
    connect(this, &DownloadPage::downloadFinished, &loop, &QEventLoop::quit);
    startRequest();
    // A refused address sets state 0 without emitting downloadFinished, so entering the loop then
    // would wait for a signal that does not come.
    if (downloadState_ == 1) {
        loop.exec();
    }
}

// Starts one request for url_; called by Transfer and again by onHttpFinished for each redirect
// followed, with downloadFile_ already open and empty.
void DownloadPage::startRequest() {
    // Only web addresses are fetched.
    if (!url_.isValid() || !IsWebAddress(url_)) {
        downloadState_ = 0;
        if (downloadFile_) {
            downloadFile_->close();
            QFile::remove(downloadPath_);
            downloadFile_.reset();
        }
        return;
    }
    QNetworkRequest request(url_);
    // A redirect then arrives as a finished reply, which lets onHttpFinished count it and check
    // its target before anything is fetched from there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply_ = network_.get(request);
    // The reply holds at most this much before it is written out, so a large package is not kept in memory.
    reply_->setReadBufferSize(1 << 20);
    downloadState_ = 1;
    stopSweep_ = false;
    connect(reply_.data(), &QNetworkReply::finished, this, &DownloadPage::onHttpFinished);
    connect(reply_.data(), &QNetworkReply::readyRead, this, &DownloadPage::onHttpReadyRead);
    watchdog_->start();
}

// Draining the reply here is what keeps a transfer moving: once the 1 MiB buffer is full, Qt reads
// no more from the network until space is made.
void DownloadPage::onHttpReadyRead() {
    if (downloadFile_ && reply_) {
        downloadFile_->write(reply_->readAll());
    }
}

// The end of a request comes here, whether by success, network error, redirect, cancel or the
// watchdog's abort. A followed redirect returns early; the other outcomes emit downloadFinished,
// which releases Transfer.
void DownloadPage::onHttpFinished() {
    QNetworkReply* reply = reply_.data();
    if (!reply) {
        return;
    }
    if (watchdog_) {
        watchdog_->stop();
    }
    stopSweep_ = true;
    if (downloadFile_) {
        downloadFile_->write(reply->readAll());
        downloadFile_->flush();
        downloadFile_->close();
    }
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    // The error is tested first; an aborted reply has one, so a cancel ends in state 0 with the
    // partial file removed.
    if (reply->error() != QNetworkReply::NoError) {
        downloadState_ = 0;
        QFile::remove(downloadPath_);
    } else if (target.isValid()) {
        // The target may be relative and is resolved against the current address. The count is
        // raised before it is compared, so kMaxRedirects redirects are followed and the one after
        // that fails.
        const QUrl next = url_.resolved(target.toUrl());
        // A bounded number of redirects, to web addresses only.
        if (++redirects_ > kMaxRedirects || !IsWebAddress(next)) {
            downloadState_ = 0;
            QFile::remove(downloadPath_);
        } else {
            url_ = next;
            reply->deleteLater();
            reply_ = nullptr;
            // Opened again with Truncate because the body of the redirect answer was written into
            // it. The return skips downloadFinished, so Transfer goes on waiting for the new
            // request.
            if (downloadFile_ && downloadFile_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                startRequest();
                return;
            }
            downloadState_ = 0;
            QFile::remove(downloadPath_);
        }
    } else {
        downloadState_ = 2;
    }
    // The slot runs inside the reply's own signal, so the reply is deleted later rather than here.
    reply->deleteLater();
    reply_ = nullptr;
    downloadFile_.reset();
    // Last, because the pages read downloadState_ and the file as soon as the loop ends.
    emit downloadFinished();
}

// A tick of the watchdog tests the hosts on a worker thread while the transfer goes on, and aborts
// the transfer when the test fails.
void DownloadPage::onCheckInternetConnection() {
    // One test at a time: a tick during a long test does not start a second one inside it.
    if (sweepRunning_ || !reply_) {
        return;
    }
    SoftUpdateData* data = Data();
    const QStringList hosts = data ? data->pingHosts : QStringList();
    sweepRunning_ = true;
    stopSweep_ = false;
    // RunTask handles events, so the reply can finish or be cancelled during this call; hence the
    // second look at reply_ afterwards.
    const bool reachable = RunTask<bool>([this, hosts] { return IsInternetReachable(hosts, &stopSweep_); });
    sweepRunning_ = false;
    // A test stopped because the transfer ended (finished, cancelled) says nothing about the connection.
    if (stopSweep_ || !reply_) {
        return;
    }
    if (!reachable) {
        if (watchdog_) {
            watchdog_->stop();
        }
        // abort() emits finished, so onHttpFinished sets state 0, removes the file and releases
        // Transfer.
        reply_->abort();
    }
}

// Takes the same path as a network error: the abort leads to onHttpFinished. Without a running
// reply it changes nothing but the flag.
void DownloadPage::onCancelDownload() {
    stopSweep_ = true;
    if (reply_) {
        reply_->abort();
    }
}

// ---- Page 1 ----

Page1UI::Page1UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services)
    : QWidget(frame), services_(services) {
    title_ = TitleLabel(this);
    text1_ = TextLabel(this);
    text2_ = TextLabel(this);
    text3_ = TextLabel(this);
    folder_ = new QLineEdit(this);
    folder_->setReadOnly(true);
    folder_->setMinimumWidth(326);
    folder_->setMaximumHeight(20);
    browse_ = new QPushButton(this);
    browse_->setMinimumWidth(75);
    browse_->setMaximumHeight(24);
    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, &Page1UI::onBrowseClicked);
    auto* row = new QGridLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(folder_, 0, 0);
    row->setColumnMinimumWidth(1, 5);
    row->addWidget(browse_, 0, 2);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setRowMinimumHeight(0, 20);
    grid->addWidget(title_, 1, 0);
    grid->setRowMinimumHeight(2, 25);
    grid->addWidget(text1_, 3, 0);
    grid->setRowMinimumHeight(4, 16);
    grid->addWidget(text2_, 5, 0);
    grid->setRowMinimumHeight(6, 8);
    grid->addLayout(row, 7, 0);
    grid->setRowMinimumHeight(8, 16);
    grid->addWidget(text3_, 9, 0);
    grid->setRowStretch(10, 1);
    const bool rtl = RightToLeft(services_);
    grid->setContentsMargins(rtl ? 0 : 10, 0, rtl ? 10 : 0, 0);
    if (SoftUpdateData* data = SoftUpdateData::Current()) {
        folder_->setText(data->downloadFolder);
    }
    if (frame) {
        connect(frame, &MainWizardFrameUI::refreshUI, this, &Page1UI::retranslateUI);
    }
}

void Page1UI::retranslateUI() {
    title_->setText(ResourceText(services_, "90"));
    text1_->setText(ResourceText(services_, "91"));
    text2_->setText(ResourceText(services_, "92"));
    browse_->setText(ResourceText(services_, "93"));
    text3_->setText(ResourceText(services_, "94"));
    const bool rtl = RightToLeft(services_);
    for (QLabel* label : {title_, text1_, text2_, text3_}) {
        AlignByText(label, Qt::AlignTop, rtl);
    }
}

void Page1UI::onBrowseClicked() {
    SoftUpdateData* data = SoftUpdateData::Current();
    const QString folder =
        QFileDialog::getExistingDirectory(this, ResourceText(services_, text::kStepSoftwareInstallation),
                                          data ? data->downloadFolder : QString(), QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string and leaves the earlier folder in place.
    if (!folder.isEmpty()) {
        ChooseFolder(folder);
    }
}

// The shared data is written before the signal, because Page1K::onFolderSelected stores the folder
// from there and not from the signal.
void Page1UI::ChooseFolder(const QString& folder) {
    folder_->setText(folder);
    if (SoftUpdateData* data = SoftUpdateData::Current()) {
        data->downloadFolder = folder_->text();
    }
    emit folderSelected(true);
}

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : DownloadPage(frame, services, logger, context, u"Page1K", 0, 0, 1, text::kStepUpdateCheck) {
    auto* view = new Page1UI(frame, services);
    view_ = view;
    initActionPage();
    connect(view, &Page1UI::folderSelected, this, &Page1K::onFolderSelected);
}

void Page1K::initActionPage() {
    LogStep(u"initActionPage");
    SoftUpdateData* data = Data();
    SetButtons(PageButtons::First().NextEnabled(data && !data->downloadFolder.isEmpty()));
}

void Page1K::onFolderSelected(bool selected) {
    if (SoftUpdateData* data = Data()) {
        // The temporary store is destroyed at the end of the statement, which writes the value to
        // the file.
        UserStore(frame_)->setValue("DownloadLocation", data->downloadFolder);
    }
    setNextEnabled(selected);
}

// Checks on a worker thread, downloads on this one, then evaluates the list on a worker again. The
// flag refuses a second start, which is possible because events are handled all through the
// action.
void Page1K::startAction() {
    LogStep(u"startAction");
    SoftUpdateData* data = Data();
    if (actionRunning_ || !data) {
        return;
    }
    actionRunning_ = true;
    PrepareWaitBox();
    IWaitDialogHelperManager* wait = WaitBox();
    if (wait) {
        wait->Show();
    }
    if (RunTask<bool>([this] { return applyAction1(); })) {
        url_ = QUrl(data->checkUrl + "/" + kListFile);
        data->downloadedFile = BackslashesToSlashes(data->downloadFolder) + "/" + kListFile;
        downloadPath_ = data->downloadedFile;
        QMetaObject::Connection cancel;
        if (wait) {
            // The wait box's button cancels the list download, as on the package pages.
            cancel = connect(wait, &IWaitDialogHelperManager::buttonClicked, this, &DownloadPage::onCancelDownload);
            wait->SetButtonText(Text("3"));
            wait->SetButtonVisible(true);
        }
        Transfer();
        if (wait) {
            wait->SetButtonVisible(false);
            // The box serves other pages too, so the connection is dropped with the download;
            // otherwise their cancel button would also call this page.
            disconnect(cancel);
        }
        RunTask<bool>([this] {
            applyAction2();
            return true;
        });
    }
    if (wait) {
        wait->Hide();
    }
    actionRunning_ = false;
    emit stateChanged();
}

// True when the hosts answer and the folder takes a new file. Each failure asks the user and, on a
// yes, tests again, so a connection or a folder put right in the meantime is picked up; a no ends
// the action.
bool Page1K::applyAction1() {
    LogStep(u"applyAction1");
    SoftUpdateData* data = Data();
    while (!IsInternetReachable(data->pingHosts)) {
        if (!AskWarning(1, 0)) {
            LogStep(u"applyAction1", "[Pass 2]");
            return false;
        }
    }
    LogStep(u"applyAction1", "[Pass 1]");
    while (true) {
        const QString folder = data->downloadFolder;
        bool writable = false;
        if (QFileInfo(folder).isDir()) {
            // Creating a file is the real test, as a folder can exist and still refuse writes. A
            // leftover of an earlier probe is removed first, and the new one straight after the
            // test.
            const QString probe = folder + "/" + "$_111.tst";
            QFile::remove(probe);
            QFile file(probe);
            writable = file.open(QIODevice::ReadWrite);
            if (writable) {
                file.close();
                QFile::remove(probe);
            }
        }
        if (writable) {
            LogStep(u"applyAction1", "[Pass 3] [" + folder + "]");
            return true;
        }
        if (!AskWarning(2, 0)) {
            LogStep(u"applyAction1", "[Pass 4] [" + folder + "]");
            return false;
        }
    }
}

// Reads the downloaded list and chooses the route: index 1 for a new software package, or index 3,
// the printer page, when the installed version is current.
void Page1K::applyAction2() {
    LogStep(u"applyAction2");
    SoftUpdateData* data = Data();
    quillon::ICmpItemManager* component = nullptr;
    if (downloadState_ == 2) {
        LoadComponentList(data->downloadedFile, data->components, kListName);
        QFile::remove(data->downloadedFile);
        component = FindComponent(data->components, kSoftwareType, data->softwareTarget);
        // An entry is usable with all four fields: the version is compared, the file is fetched,
        // the change log is linked and the digest checks the package. One empty field counts as no
        // entry and leads to error 3.
        if (component && (component->GetVersion().empty() || component->GetFile().empty() ||
                          component->GetChangelog().empty() || component->GetSha1().empty())) {
            component = nullptr;
        }
    }
    if (!component) {
        LogStep(u"applyAction", "[Fail] [" + data->downloadedFile + "]");
        emitErrorState(3, 0, true, QString(), QString());
        return;
    }
    const QString installed = ReadInstalledVersion(frame_->GetSettings()->value("SetupRegPath"));
    data->softwareUpToDate = IsUpToDate(installed, QString::fromStdString(component->GetVersion()));
    if (data->softwareUpToDate) {
        nextIndex_ = 3;
        LogStep(u"applyAction2", "[Pass] [SWUPTODATE] [" + data->downloadedFile + "]");
    } else {
        // Set in both branches, because an earlier pass through this page may have left 3 here.
        nextIndex_ = 1;
        LogStep(u"applyAction2", "[Pass] [SWCASE] [" + data->downloadedFile + "]");
    }
    emitActionComplete();
}

// ---- Package pages (2 and 5) ----

PackageView::PackageView(MainWizardFrameUI* frame, ITransversalServicesProvider* services, bool software)
    : QWidget(frame), services_(services), frame_(frame), software_(software) {
    // One view serves the software and the firmware page; software_ selects the texts 100 to 103
    // or 120 to 123.
    title_ = TitleLabel(this);
    message_ = TextLabel(this);
    footer_ = TextLabel(this);
    message_->setMinimumHeight(64);
    footer_->setMinimumHeight(32);
    message_->setTextFormat(Qt::RichText);
    connect(message_, &QLabel::linkActivated, this, &PackageView::onLinkActivated);
    auto* inner = new QGridLayout();
    inner->setSpacing(0);
    inner->addWidget(message_, 0, 0);
    inner->setRowMinimumHeight(1, 173);
    inner->setRowStretch(1, 1);
    inner->addWidget(footer_, 2, 0);
    auto* outer = new QGridLayout(this);
    outer->setSpacing(0);
    outer->setRowMinimumHeight(0, 20);
    outer->addWidget(title_, 1, 0);
    outer->setRowMinimumHeight(2, 25);
    outer->addLayout(inner, 3, 0);
    outer->setRowStretch(4, 1);
    const bool rtl = RightToLeft(services_);
    inner->setContentsMargins(rtl ? 0 : 5, 0, rtl ? 5 : 0, 0);
    outer->setContentsMargins(rtl ? 0 : 10, 0, rtl ? 10 : 0, 0);
    if (frame) {
        connect(frame, &MainWizardFrameUI::refreshUI, this, &PackageView::retranslateUI);
    }
}

// Rebuilt from the shared data at each call, since the entry and the installed version become
// known on earlier pages, after this view was made.
void PackageView::retranslateUI() {
    SoftUpdateData* data = SoftUpdateData::Current();
    quillon::ICmpItemManager* component = nullptr;
    QString installed;
    if (data) {
        if (software_) {
            component = FindComponent(data->components, kSoftwareType, data->softwareTarget);
            installed = ReadInstalledVersion(frame_ ? frame_->GetSettings()->value("SetupRegPath") : QString());
        } else {
            WizardContext& context = frame_->Context();
            component =
                FindComponent(data->components, kFirmwareType, DriverNameByType(data->driverTypes, context.driverType));
            installed = data->printerFirmwareVersion;
        }
    }
    const QString first = software_ ? "101" : "121";
    if (component) {
        // The list's texts are data: escaped before they enter the page's markup.
        const QString link = "<a href=\"" + HtmlEscape(QString::fromStdString(component->GetChangelog())) +
                             "\"><span style=\" font-size:8pt; text-decoration: underline; color:#0000ff;\">" +
                             ResourceText(services_, software_ ? "102" : "122") + "</span></a>";
        // %VERSION1% is the offered version and %VERSION2% the installed one. Line breaks are
        // turned into markup at the end, because rich text would show them as spaces.
        QString text = ResourceText(services_, first);
        text.replace("%VERSION1%", HtmlEscape(QString::fromStdString(component->GetVersion())));
        text.replace("%VERSION2%", HtmlEscape(installed));
        text.replace("%HERE%", link);
        text.replace("\n", "<BR>");
        message_->setText(text);
    } else {
        message_->clear();
    }
    title_->setText(ResourceText(services_, software_ ? "100" : "120"));
    footer_->setText(ResourceText(services_, software_ ? "103" : "123"));
    const bool rtl = RightToLeft(services_);
    AlignByText(title_, Qt::AlignTop, rtl);
    AlignByText(message_, Qt::AlignTop, rtl);
    AlignByText(footer_, Qt::AlignBottom, rtl);
}

void PackageView::onLinkActivated(const QString& link) {
    const QUrl url(link);
    if (IsWebAddress(url)) {
        RunShellCommand("start " + QString::fromLatin1(url.toEncoded()), QString(), false, false);
    }
}

PackagePage::PackagePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                         WizardContext* context, bool software)
    : DownloadPage(frame, services, logger, context, software ? u"Page2K" : u"Page5K", software ? 1 : 4,
                   software ? 0 : 3, software ? 2 : 5,
                   software ? text::kStepSoftwareDownload : text::kStepFirmwareDownload),
      software_(software) {
    // Serves as Page2K at index 1 and as Page5K at index 4. The view is connected before
    // initActionPage, whose specialRefreshUI fills it for the first time.
    auto* view = new PackageView(frame, services, software);
    view_ = view;
    connect(this, &PackagePage::specialRefreshUI, view, &PackageView::retranslateUI);
    initActionPage();
}

void PackagePage::initActionPage() {
    LogStep(u"initActionPage");
    SetButtons(PageButtons::Step());
    emit specialRefreshUI();
}

// Looked up at each use and not kept, because page 1 and the rollbacks replace or clear the list.
quillon::ICmpItemManager* PackagePage::Component() const {
    SoftUpdateData* data = Data();
    if (!data) {
        return nullptr;
    }
    if (software_) {
        return FindComponent(data->components, kSoftwareType, data->softwareTarget);
    }
    return FindComponent(data->components, kFirmwareType, DriverNameByType(data->driverTypes, context_->driverType));
}

bool PackagePage::isDownloadValid() const {
    quillon::ICmpItemManager* component = Component();
    SoftUpdateData* data = Data();
    return component && data && FileMatchesDigest(data->downloadedFile, QString::fromStdString(component->GetSha1()));
}

// Clears the way for the file, then downloads and checks it until it passes or the user gives up.
// Without a list entry nothing starts.
void PackagePage::startAction() {
    LogStep(u"startAction");
    SoftUpdateData* data = Data();
    quillon::ICmpItemManager* component = Component();
    if (actionRunning_ || !data || !component) {
        return;
    }
    actionRunning_ = true;
    PrepareWaitBox();
    IWaitDialogHelperManager* wait = WaitBox();
    const QUrl address(QString::fromStdString(component->GetFile()));
    const QString name = DownloadFileName(address);
    // An address that names no file leaves the path empty; the loop below then counts the download
    // as failed without a request.
    data->downloadedFile = name.isEmpty() ? QString() : BackslashesToSlashes(data->downloadFolder) + "/" + name;
    if (wait) {
        wait->Show();
    }
    if (RunTask<bool>([this] { return applyAction1(); })) {
        QMetaObject::Connection cancel;
        if (wait) {
            cancel = connect(wait, &IWaitDialogHelperManager::buttonClicked, this, &DownloadPage::onCancelDownload);
        }
        url_ = address;
        downloadPath_ = data->downloadedFile;
        while (true) {
            if (wait) {
                wait->SetButtonText(Text("3"));
                wait->SetButtonVisible(true);
            }
            if (downloadPath_.isEmpty()) {
                downloadState_ = 0; // the address names no file
            } else {
                // Redirects may have moved url_ on, so each attempt starts from the list's address
                // again.
                url_ = address;
                Transfer();
            }
            if (wait) {
                wait->SetButtonVisible(false);
            }
            // 2 asks for another attempt; 0, success, and 1, given up, both leave the loop.
            if (RunTask<int>([this] { return applyAction2(); }) != 2) {
                break;
            }
        }
        if (wait) {
            disconnect(cancel);
        }
    }
    if (wait) {
        wait->Hide();
    }
    actionRunning_ = false;
    emit stateChanged();
}

// Asks before a file of the same name is deleted. The loop looks again after the removal, so a
// file that cannot be deleted brings the question back instead of being written over.
bool PackagePage::applyAction1() {
    LogStep(u"applyAction1");
    const QString path = Data()->downloadedFile;
    while (!path.isEmpty() && QFile::exists(path)) {
        if (!AskWarning(4, 0)) {
            LogStep(u"applyAction1", "[Pass 2] [" + path + "]");
            return false;
        }
        LogStep(u"applyAction1", "[Pass 3] [" + path + "]");
        QFile::remove(path);
    }
    LogStep(u"applyAction1", "[Pass 1] [" + path + "]");
    return true;
}

int PackagePage::applyAction2() {
    LogStep(u"applyAction2");
    const QString path = Data()->downloadedFile;
    // A finished transfer is not enough: the file also has to match the digest in the list.
    if (downloadState_ == 2 && isDownloadValid()) {
        LogStep(u"applyAction2", "[Pass] [" + path + "]");
        emitActionComplete();
        return 0;
    }
    // A file that failed its check is not left behind.
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
    if (AskWarning(5, 0)) {
        LogStep(u"applyAction2", QString(software_ ? "[Pass 2]" : "[Pass 5]") + " [" + path + "]");
        return 2;
    }
    LogStep(u"applyAction2", QString(software_ ? "[Pass 1]" : "[Pass 4]") + " [" + path + "]");
    return 1;
}

void PackagePage::onRollbackAction() {
    // The software page goes back to page 1, which fetches the list anew, so what was drawn from
    // the old one is cleared. The firmware page goes back to the printer page, which still needs
    // the list.
    if (software_) {
        if (SoftUpdateData* data = Data()) {
            data->components.clear();
            data->updateCase = -1;
            data->softwareUpToDate = false;
            data->downloadedFile.clear();
        }
    }
    emit rollbackComplete();
}

// ---- Page 3 ----

Page3K::Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : UpdatePage(frame, services, logger, context, u"Page3K", 2, 1, 3, text::kStepSoftwareInstallation) {
    view_ = new HtmlView(frame, services, [] { return 6; });
    initActionPage();
}

void Page3K::initActionPage() {
    LogStep(u"initActionPage");
    SetButtons(PageButtons::Step());
}

// The result travels through emitActionComplete or emitErrorState; the return value is true in
// both cases.
bool Page3K::applyAction() {
    LogStep(u"applyAction");
    SoftUpdateData* data = Data();
    quillon::ICmpItemManager* component =
        data ? FindComponent(data->components, kSoftwareType, data->softwareTarget) : nullptr;
    bool started = false;
    // The package is checked again just before it runs, and runs as a program of its own.
    if (component && QFile::exists(data->downloadedFile) &&
        FileMatchesDigest(data->downloadedFile, QString::fromStdString(component->GetSha1()))) {
        // A newly written file has no execute permission on Unix-like systems, so the owner's is
        // added to those it has.
        QFile::setPermissions(data->downloadedFile, QFile::permissions(data->downloadedFile) | QFile::ExeOwner);
        started = StartProgram(data->downloadedFile, {}, data->downloadFolder);
    }
    if (started) {
        LogStep(u"applyAction", "[Pass]");
        // Case 0 makes the last page show document 10, and index 6 is that page, so the firmware
        // pages are passed over.
        data->updateCase = 0;
        nextIndex_ = 6;
        emitActionComplete();
    } else {
        LogStep(u"applyAction", "[Fail]");
        emitErrorState(7, 0, true, QString(), QString());
    }
    return true;
}

// ---- Page 4 ----

Page4UI::Page4UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, WizardContext* context)
    : QWidget(frame), services_(services), context_(context) {
    title_ = TitleLabel(this);
    text1_ = TextLabel(this);
    text2_ = TextLabel(this);
    footer_ = TextLabel(this);
    printers_ = new QComboBox(this);
    printers_->setMinimumWidth(375);
    refresh_ = new QPushButton(this);
    refresh_->setFixedSize(24, 24);
    refresh_->setAutoDefault(false);
    refresh_->setDefault(false);
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    if (resources) {
        refresh_->setIcon(QIcon(BackslashesToSlashes(resources->GetText(IResourceManager::kImagePath, "50"))));
    }
    // activated is emitted for a user's choice and not for changes made in code, so LoadSettings
    // can clear and fill the box without running the handler.
    connect(printers_, QOverload<int>::of(&QComboBox::activated), this, &Page4UI::PrinterComboBoxIndexChanged);
    connect(refresh_, &QPushButton::clicked, this, &Page4UI::ManageRefreshPushButton);
    auto* printerRow = new QGridLayout();
    printerRow->addWidget(printers_, 0, 0);
    printerRow->setColumnMinimumWidth(1, 5);
    printerRow->addWidget(refresh_, 0, 2);
    printerRow->setColumnStretch(3, 1);
    auto* middle = new QGridLayout();
    middle->setSpacing(0);
    middle->addWidget(text1_, 0, 0);
    middle->setRowMinimumHeight(1, 16);
    middle->addWidget(text2_, 2, 0);
    middle->setRowMinimumHeight(3, 2);
    middle->addLayout(printerRow, 4, 0);
    middle->setRowMinimumHeight(5, 107);
    middle->addWidget(footer_, 6, 0);
    middle->setRowStretch(6, 1);
    auto* outer = new QGridLayout(this);
    outer->setSpacing(0);
    outer->setRowMinimumHeight(0, 20);
    outer->addWidget(title_, 1, 0);
    outer->setRowMinimumHeight(2, 26);
    outer->addLayout(middle, 3, 0);
    outer->setRowStretch(4, 1);
    const bool rtl = RightToLeft(services_);
    middle->setContentsMargins(rtl ? 0 : 5, 0, rtl ? 5 : 0, 0);
    outer->setContentsMargins(rtl ? 0 : 10, 0, rtl ? 10 : 0, 0);
    connect(this, &Page4UI::specialRefreshUI, this, &Page4UI::retranslateUI);
    if (frame) {
        connect(frame, &MainWizardFrameUI::refreshUI, this, &Page4UI::retranslateUI);
    }
    // Last, because it fills the widgets and calls retranslateUI. Its printerSelected(false) has
    // no receiver yet; Page4K sets the button itself after connecting.
    LoadSettings();
}

// Lists the printers again and drops the choice: the name is cleared and Next disabled, since the
// rebuilt box stands at its placeholder.
void Page4UI::LoadSettings() {
    printerTable_.clear();
    printers_->clear();
    // Index 0 is the placeholder, whose text retranslateUI sets; printers follow from index 1.
    printers_->addItem(QString());
    SoftUpdateData* data = SoftUpdateData::Current();
    GetSupportedPrinters(printerTable_, true, true, data ? data->driverTypes : DriverMap());
    for (auto it = printerTable_.cbegin(); it != printerTable_.cend(); ++it) {
        printers_->addItem(it.key());
    }
    retranslateUI();
    context_->printerName.clear();
    emit printerSelected(false);
}

void Page4UI::PrinterComboBoxIndexChanged(int index) {
    if (index != 0) {
        context_->printerName = printers_->itemText(index);
        // The driver type decides which firmware entry the later pages look up, so it has to
        // change with the name.
        context_->driverType = printerTable_.value(context_->printerName, 0);
        emit specialRefreshUI();
        emit printerSelected(true);
    } else {
        context_->printerName.clear();
        emit printerSelected(false);
    }
}

void Page4UI::ManageRefreshPushButton() {
    LoadSettings();
}

void Page4UI::retranslateUI() {
    title_->setText(ResourceText(services_, "110"));
    text1_->setText(ResourceText(services_, "111"));
    text2_->setText(ResourceText(services_, "112"));
    if (printers_->count() > 0) {
        printers_->setItemText(0, ResourceText(services_, "113"));
    }
    refresh_->setToolTip(ResourceText(services_, "114"));
    footer_->setText(ResourceText(services_, "115"));
    const bool rtl = RightToLeft(services_);
    AlignByText(title_, Qt::AlignTop, rtl);
    AlignByText(text1_, Qt::AlignTop, rtl);
    AlignByText(text2_, Qt::Alignment(), rtl);
    AlignByText(footer_, Qt::AlignBottom, rtl);
}

Page4K::Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : UpdatePage(frame, services, logger, context, u"Page4K", 3, 0, 4, text::kStepPrinterFirmware) {
    auto* view = new Page4UI(frame, services, context);
    view_ = view;
    connect(view, &Page4UI::printerSelected, this, &Page4K::onSelectedPrinter);
    initActionPage();
}

void Page4K::initActionPage() {
    LogStep(u"initActionPage");
    SetButtons(PageButtons::Step().NextEnabled(!context_->printerName.isEmpty()));
}

void Page4K::onSelectedPrinter(bool selected) {
    setNextEnabled(selected);
}

// Opens a connection of its own for each try and closes it again, so that the next test or
// GetFirmwareVersion starts with a new one. commLayerType has to be set first.
bool Page4K::isPrinterReachable() {
    std::unique_ptr<IMCommLayer> layer(
        FactoryCommLayer::Build(logger_, context_->commLayerType, QString(), 1, 0, 0, 0, 0));
    if (!layer) {
        return false;
    }
    uint8_t status[32] = {};
    const bool reachable = layer->Open(context_->printerName) && layer->ReadStatus(status);
    layer->Close();
    return reachable;
}

bool Page4K::GetFirmwareVersion(QString* version) {
    LogStep(u"GetFirmwareVersion");
    std::unique_ptr<IMCommLayer> layer(
        FactoryCommLayer::Build(logger_, context_->commLayerType, QString(), 1, 0, 0, 0, 0));
    bool ok = false;
    if (!layer || !layer->Open(context_->printerName)) {
        LogStep(u"GetFirmwareVersion", "[Fail 1]");
    } else {
        layer->SetTimeout(5000);
        // Escape, Rfv and a carriage return make five bytes; the array has a sixth, the closing
        // zero, which is not sent.
        const char command[] = "\x1bRfv\r";
        // Zeroed, so a short answer ends at a zero; strnlen bounds the text at 512 bytes when the
        // answer fills the buffer.
        char reply[512] = {};
        uint32_t count = 0;
        if (!layer->Write(command, 5)) {
            LogStep(u"GetFirmwareVersion", "[Fail 2]");
        } else if (!layer->Read(reply, sizeof(reply), &count)) {
            LogStep(u"GetFirmwareVersion", "[Fail 3]");
        } else {
            *version = QString::fromLatin1(reply, static_cast<int>(strnlen(reply, sizeof(reply))));
            LogStep(u"GetFirmwareVersion", "[Pass] ");
            ok = true;
        }
    }
    if (layer) {
        layer->Close();
    }
    return ok;
}

bool Page4K::applyAction() {
    LogStep(u"applyAction");
    SoftUpdateData* data = Data();
    {
        // Done first, because both the reachability test and the version query build their layer
        // from commLayerType.
        std::unique_ptr<IQLComGlobal> global(FactoryQLComGlobal::Build(logger_));
        context_->commLayerType = global ? global->IsServiceAvailable(context_->printerName) : 0;
    }
    while (!isPrinterReachable()) {
        if (!AskWarning(8, 0)) {
            LogStep(u"applyAction", "[Pass 2] [" + context_->printerName + "]");
            return true;
        }
    }
    LogStep(u"applyAction", "[Pass 1] [" + context_->printerName + "]");
    quillon::ICmpItemManager* component =
        FindComponent(data->components, kFirmwareType, DriverNameByType(data->driverTypes, context_->driverType));
    QString version;
    if (component && GetFirmwareVersion(&version)) {
        data->printerFirmwareVersion = version;
        const QString offered = QString::fromStdString(component->GetVersion());
        // Any difference counts, not just a higher number: a printer at 2.1 is offered 2.0 if the
        // list says so. Both branches set the case and the route, as an earlier printer may have
        // left other values.
        if (offered == version) {
            data->updateCase = 2;
            nextIndex_ = 6;
            LogStep(u"applyAction", "[Pass] [FWUPTODATE] [" + offered + "]");
        } else {
            data->updateCase = 1;
            nextIndex_ = 4;
            LogStep(u"applyAction", "[Pass] [FWCASE] [" + offered + "] [" + offered + "]");
        }
        emitActionComplete();
    } else {
        LogStep(u"applyAction", "[Fail]");
        emitErrorState(3, 0, true, QString(), QString());
    }
    return true;
}

// Going back from here leads to index 0, where the list is fetched again, so the list, the case
// and the printer's version are dropped.
void Page4K::onRollbackAction() {
    if (SoftUpdateData* data = Data()) {
        data->components.clear();
        data->updateCase = -1;
        data->softwareUpToDate = false;
        data->downloadedFile.clear();
        data->printerFirmwareVersion.clear();
    }
    emit rollbackComplete();
}

// ---- Page 6 ----

Page6K::Page6K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : UpdatePage(frame, services, logger, context, u"Page6K", 5, 4, 6, text::kStepFirmwareInstallation) {
    view_ = new HtmlView(frame, services, [] { return 9; });
    initActionPage();
}

void Page6K::initActionPage() {
    LogStep(u"initActionPage");
    SetButtons(PageButtons::Step());
}

// Gives the program followed by its arguments, from the WzFWCmdLine setting. For a printer named
// Duvo 2, the argument %NOM_IMPR% becomes the single argument Duvo 2.
QStringList Page6K::FirmwareCommand() const {
    SoftUpdateData* data = Data();
    // Split first, filled in after: a printer or file name stays one argument whatever it holds.
    QStringList arguments = SplitCommandLine(frame_->GetSettings()->value("WzFWCmdLine"));
    for (QString& argument : arguments) {
        argument.replace("%REP_APP%", frame_->GetAppPath());
        argument.replace("%NOM_IMPR%", context_->printerName);
        argument.replace("%FW_FILE%", data ? data->downloadedFile : QString());
    }
    return arguments;
}

bool Page6K::applyAction() {
    LogStep(u"applyAction");
    SoftUpdateData* data = Data();
    QStringList command = FirmwareCommand();
    quillon::ICmpItemManager* component =
        data ? FindComponent(data->components, kFirmwareType, DriverNameByType(data->driverTypes, context_->driverType))
             : nullptr;
    bool started = false;
    if (!command.isEmpty() && component && QFile::exists(data->downloadedFile) &&
        FileMatchesDigest(data->downloadedFile, QString::fromStdString(component->GetSha1()))) {
        // The first part of the command is the program and the rest its arguments. An empty
        // setting is caught by the test above, before takeFirst would need an element.
        const QString program = command.takeFirst();
        started = StartProgram(program, command, frame_->GetAppPath());
    }
    if (started) {
        LogStep(u"applyAction", "[Pass]");
        emitActionComplete();
    } else {
        LogStep(u"applyAction", "[Fail]");
        emitErrorState(7, 0, true, QString(), QString());
    }
    return true;
}

// ---- Page 7 ----

Page7K::Page7K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : UpdatePage(frame, services, logger, context, u"Page7K", 6, 5, 6, text::kStepEnd) {
    // The case selects the document: 0 gives 10 after the software package was started, 1 gives 11
    // for a firmware update, 2 gives 12 for firmware already current. Outside that range 0 is
    // returned and the view stays blank.
    auto* view = new HtmlView(frame, services, [] {
        SoftUpdateData* data = SoftUpdateData::Current();
        const int updateCase = data ? data->updateCase : -1;
        return updateCase >= 0 && updateCase <= 2 ? 10 + updateCase : 0;
    });
    view_ = view;
    connect(this, &Page7K::specialRefreshUI, this, [view] { view->Load(); });
    initActionPage();
}

void Page7K::initActionPage() {
    LogStep(u"initActionPage");
    SetButtons(PageButtons::Last());
    emit specialRefreshUI();
}

bool Page7K::applyAction() {
    LogStep(u"applyAction");
    emitActionComplete();
    return true;
}

} // namespace wizard
