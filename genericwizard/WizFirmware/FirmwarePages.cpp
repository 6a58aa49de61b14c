/*
 * Runs a firmware update as wizard pages: check the printer's option bit, let the user pick a
 * file, send it, then show a closing document. A page constructor creates its view first and then
 * calls initActionPage, which sets the buttons. The chosen path travels from the file view through
 * the installed FirmwareWizardData to applyAction, which hands it to OnDownloadFw. The outcome of
 * a step leaves through emitActionComplete or emitErrorState. The printer connection is opened for
 * one step and closed at its end, not kept between pages.
 */
#include "FirmwarePages.h"

#include "../WzCommon/ILogger.h"
#include "../WzCommon/IResourceManager.h"
#include "../WzCommon/ITransversalServicesProvider.h"
#include "Factories.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"
#include "WizardSleep.h"
#include "WizardTextIds.h"
#include "WizardUtils.h"
#include "WizardWebView.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebPage>
#include <QWebView>

#include <cstring>
#include <memory>
#include <new>

namespace wizard {

namespace {

constexpr const char* kBusyDeadlineKey = "FwBusyDeadlineMs";
constexpr const char* kSettleKey = "FwSettleMs";
constexpr uint32_t kReplySize = 512;

// The caller owns the new layer, tests it for null and still has to open it. The context is
// dereferenced here, so it must not be null.
std::unique_ptr<IMCommLayer> MakeLayer(ILogger* logger, const WizardContext* context) {
    return std::unique_ptr<IMCommLayer>(
        FactoryCommLayer::Build(logger, context->commLayerType, QString(), 1, 0, 0, 0, 0));
}

// Resets the caller's pointer after closing, so a null layer or a second call does nothing. It is
// also used after a failed Open.
void CloseLayer(std::unique_ptr<IMCommLayer>& layer) {
    if (layer) {
        layer->Close();
        layer.reset();
    }
}

} // namespace

// Turns the page number, which counts from 1, into list indexes that count from 0. Page 3 of 4
// gets index 2, previous 1 and next 3; with the printer-selection page in front, each is one
// higher: 3, 2 and 4.
FirmwarePage::FirmwarePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                           WizardContext* context, const char16_t* className, int number, int last,
                           const QString& titleId)
    : WizardActionPage(frame, services, logger, context, className), frame_(frame) {
    const int shift = Shift();
    pageIndex_ = number - 1 + shift;
    // Page 1 goes back to index 0, which is the selection page when there is one and the page
    // itself otherwise.
    previousIndex_ = number == 1 ? 0 : number - 2 + shift;
    // The last page names itself as next, so no index points past the end of the list.
    nextIndex_ = number == last ? pageIndex_ : number + shift;
    titleId_ = titleId;
    helpId_ = text::kHelp;
}

int FirmwarePage::Shift() const {
    return context_ && context_->selectPrinter ? 1 : 0;
}

FirmwareHtmlView::FirmwareHtmlView(MainWizardFrameUI* frame, ITransversalServicesProvider* services,
                                   WizardContext* context, int documentId)
    : QWidget(frame), services_(services), context_(context), documentId_(documentId) {
    webView_ = new QWebView(this);
    // With delegation on, QWebPage emits linkClicked instead of loading the target, so the view
    // keeps showing its document and LinkClickedSlot decides what happens.
    webView_->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    webView_->setContextMenuPolicy(Qt::NoContextMenu);
    connect(webView_, &QWebView::linkClicked, this, &FirmwareHtmlView::LinkClickedSlot);
    webView_->setFixedSize(420, 380);
    webView_->move(5, 5);
    webView_->setStyleSheet("background-color: transparent;");
    wizard::PrepareWizardWebView(webView_);
    if (frame) {
        connect(frame, &MainWizardFrameUI::refreshUI, this, &FirmwareHtmlView::retranslateUI);
    }
}

// Loads the document again on each refreshUI, because its path comes from the resources and can
// differ by language. Without a resource manager the view stays as it is.
void FirmwareHtmlView::retranslateUI() {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    if (!resources) {
        return;
    }
    // The section text is used as a file path. Its backslashes become slashes before
    // QUrl::fromLocalFile builds the address.
    const QString path = BackslashesToSlashes(
        resources->GetSectionText(IResourceManager::kText, QString::number(documentId_), 0, QString()));
    webView_->setUrl(QUrl::fromLocalFile(path));
}

void FirmwareHtmlView::LinkClickedSlot(const QUrl& url) {
    // Only web addresses leave the wizard; the address goes out encoded, so it stays one argument.
    if (url.scheme() == "http" || url.scheme() == "https") {
        RunShellCommand("start " + QString::fromLatin1(url.toEncoded()), QString(), false, false);
    }
}

FirmwarePrinterCheckPage::FirmwarePrinterCheckPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services,
                                                   ILogger* logger, WizardContext* context, int last,
                                                   const QString& titleId, int statusByte, uint8_t mask)
    : FirmwarePage(frame, services, logger, context, u"Page1K", 1, last, titleId), statusByte_(statusByte),
      mask_(mask) {
    // The document shown depends on whether the wizard has a selection page: 3 with it, 1 without.
    // The test repeats Shift's condition on the constructor argument.
    view_ = new FirmwareHtmlView(frame, services, context, context && context->selectPrinter ? 3 : 1);
    initActionPage();
}

void FirmwarePrinterCheckPage::initActionPage() {
    FirmwarePage::initActionPage();
    const bool withSelection = Shift() == 1;
    SetButtons(PageButtons::First(withSelection).WithHelp());
}

// Opens the printer, reads its status once and tests one bit. It returns true on failure as well;
// the result is carried by the emitted signal, with error 4 for a printer that cannot be opened or
// read and 6 for a missing option. The context must not be null here, although Shift accepts that.
bool FirmwarePrinterCheckPage::applyAction() {
    LogStep(u"applyAction");
    std::unique_ptr<IMCommLayer> layer = MakeLayer(logger_, context_);
    if (!layer || !layer->Open(context_->printerName)) {
        LogStep(u"applyAction", "[Fail 1]");
        CloseLayer(layer);
        emitErrorState(4, 0, true, QString(), QString());
        return true;
    }
    uint8_t status[32] = {};
    if (!layer->ReadStatus(status)) {
        LogStep(u"applyAction", "[Fail 2]");
        CloseLayer(layer);
        emitErrorState(4, 0, true, QString(), QString());
        return true;
    }
    // Any set bit under the mask passes: with mask 0x02, a status byte of 0x06 passes and 0x05
    // fails. statusByte_ must lie in 0 to 31, since the index is not checked against the 32-byte
    // buffer.
    if ((status[statusByte_] & mask_) != 0) {
        LogStep(u"applyAction", "[Pass]");
        emitActionComplete();
        CloseLayer(layer);
    } else {
        LogStep(u"applyAction", "[Fail 3]");
        CloseLayer(layer);
        emitErrorState(6, 0, true, QString(), QString());
    }
    return true;
}

// Passes its number as the last number too, so its next index is its own. The number also selects
// the class name: Page3K for 3, Page4K for any other value.
FirmwareClosingPage::FirmwareClosingPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services,
                                         ILogger* logger, WizardContext* context, int number, const QString& titleId,
                                         int documentId)
    : FirmwarePage(frame, services, logger, context, number == 3 ? u"Page3K" : u"Page4K", number, number, titleId) {
    view_ = new FirmwareHtmlView(frame, services, context, documentId);
    initActionPage();
}

void FirmwareClosingPage::initActionPage() {
    FirmwarePage::initActionPage();
    SetButtons(PageButtons::Last());
}

bool FirmwareClosingPage::applyAction() {
    LogStep(u"applyAction");
    emitActionComplete();
    return true;
}

// Assembles header, data and trailer in one buffer, so the caller can send them with a single
// write. For the two bytes "AB" the header is ESC "Df;2;" (6 bytes), the checksum is 0x41 ^ 0x42 =
// 0x03, and the block is 6 + 2 + 4 = 12 bytes long.
std::vector<char> BuildFirmwareBlock(const char* data, size_t size) {
    std::vector<char> block;
    try {
        // The 126 spare bytes leave room for the header, whose length varies with the digits of
        // the size, and for the 4 trailer bytes. The resize at the end cuts off what was not used.
        block.assign(size + 126, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const std::string header = "\x1b"
                               "Df;" +
                               std::to_string(static_cast<unsigned long>(size)) + ";";
    std::memcpy(block.data(), header.data(), header.size());
    if (size > 0) {
        std::memcpy(block.data() + header.size(), data, size);
    }
    // The checksum covers the data alone, not the header or the separators. For empty data it
    // stays 0.
    uint8_t checksum = 0;
    for (size_t i = 0; i < size; ++i) {
        checksum ^= static_cast<uint8_t>(data[i]);
    }
    char* end = block.data() + header.size() + size;
    end[0] = ';';
    end[1] = static_cast<char>(checksum);
    end[2] = '\r';
    end[3] = '.';
    block.resize(header.size() + size + 4);
    return block;
}

// The base class is built before member_, so className is read through the parameter while it
// still holds the function; only then is it moved. The function must not be empty, because it is
// called right here.
FirmwareFilePage::FirmwareFilePage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                                   WizardContext* context, int number, int last, const QString& titleId,
                                   std::function<FirmwareMember()> member)
    : FirmwarePage(frame, services, logger, context, member().className, number, last, titleId),
      member_(std::move(member)) {
    auto* view = new FirmwareFileView(frame, services, this);
    view_ = view;
    // Both connections must exist before initActionPage runs. It emits initActionPageUI, and the
    // view answers with firmwareSelected, which sets the Next button; connected later, that first
    // exchange would be lost.
    connect(this, &FirmwareFilePage::initActionPageUI, view, &FirmwareFileView::onInitActionPageUI);
    connect(view, &FirmwareFileView::firmwareSelected, this, &FirmwareFilePage::onFirmwareSelected);
    initActionPage();
}

// Next starts disabled and the signal follows, in that order: the view may enable Next at once
// when a path is already known, and setting the buttons afterwards would undo that.
void FirmwareFilePage::initActionPage() {
    FirmwarePage::initActionPage();
    SetButtons(PageButtons::Step().NextEnabled(false));
    emit initActionPageUI();
}

void FirmwareFilePage::onFirmwareSelected(bool selected) {
    setNextEnabled(selected);
}

bool FirmwareFilePage::applyAction() {
    LogStep(u"applyAction");
    FirmwareWizardData* data = FirmwareWizardData::Current();
    const QString path = data ? data->firmwarePath : QString();
    if (OnDownloadFw(path.toStdU16String())) {
        LogStep(u"applyAction", "[Pass]");
        emitActionComplete();
    } else {
        LogStep(u"applyAction", "[Fail]");
        emitErrorState(5, 0, true, QString(), QString());
    }
    return true;
}

// Logs the step that failed and returns false, so a caller can leave in one statement. The codes
// are 1 file open, 2 empty file, 3 memory, 4 short read, 5 write, 6 reply and 7 status or busy
// poll.
bool FirmwareFilePage::Fail(int code) {
    LogStep(u"OnDownloadFw", QString("[Fail %1]").arg(code));
    return false;
}

// Blocks until the printer has finished or a step fails, which can take minutes. The file is read
// and the block built before the printer is opened, so a bad file never touches the connection.
bool FirmwareFilePage::OnDownloadFw(const std::u16string& path) {
    LogStep(u"OnDownloadFw");
    // One copy of the values serves the whole transfer, so timeout, busy bit and settling time
    // belong to the same choice.
    const FirmwareMember member = member_();
    QFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(1);
    }
    const qint64 size = file.size();
    if (size <= 0) {
        return Fail(2);
    }
    std::vector<char> data;
    try {
        data.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return Fail(3);
    }
    const qint64 read = file.read(data.data(), size);
    file.close();
    if (read != size) {
        return Fail(4);
    }
    std::vector<char> block = BuildFirmwareBlock(data.data(), data.size());
    // Swapping with an empty vector releases the memory, which clear() need not do. Only the block
    // is then held during the long transfer.
    std::vector<char>().swap(data);
    if (block.empty()) {
        return Fail(3);
    }
    std::unique_ptr<IMCommLayer> layer = MakeLayer(logger_, context_);
    if (!layer || !layer->Open(context_->printerName)) {
        CloseLayer(layer);
        return false;
    }
    bool result = false;
    layer->SetTimeout(member.timeoutMs);
    if (!layer->Write(block.data(), static_cast<uint32_t>(block.size()))) {
        Fail(5);
        CloseLayer(layer);
        return false;
    }
    char reply[kReplySize] = {};
    uint32_t count = 0;
    // The reply must be exactly "OK"; trailing characters such as a line end make it fail. strnlen
    // bounds the search because a full buffer has no terminating zero.
    if (!layer->Read(reply, sizeof(reply), &count) || std::string(reply, strnlen(reply, sizeof(reply))) != "OK") {
        Fail(6);
        CloseLayer(layer);
        return false;
    }
    LogStep(u"OnDownloadFw", "[Pass]");
    // The busy poll ends at a deadline (a setting), so a printer that never clears its bit does not hold the
    // wizard for ever.
    SettingsMap* settings = frame_ ? frame_->GetSettings() : nullptr;
    const QString deadlineText = settings ? settings->value(kBusyDeadlineKey) : QString();
    bool deadlineSet = false;
    const int deadlineMs = deadlineText.toInt(&deadlineSet);
    // A missing, non-numeric, zero or negative setting falls back to the default of 900000 ms.
    const long long limitMs = deadlineSet && deadlineMs > 0 ? deadlineMs : kDefaultBusyDeadlineMs;
    // The first wait counts, and comes before the first status read. The total is the sum of the
    // sleeps, without the time the reads take, and moves in whole steps: a limit of 5000 ms ends
    // after two sleeps, at 6000.
    long long waitedMs = kPollMs;
    Sleep(kPollMs);
    uint8_t status[32] = {};
    bool statusRead = layer->ReadStatus(status);
    while (statusRead && (status[member.busyByte] & member.busyMask) != 0 && waitedMs < limitMs) {
        Sleep(kPollMs);
        waitedMs += kPollMs;
        statusRead = layer->ReadStatus(status);
    }
    // The loop also ends when a read fails or time runs out, so the state is tested again. Only a
    // successful read with the busy bits clear counts as finished.
    if (!statusRead || (status[member.busyByte] & member.busyMask) != 0) {
        Fail(7);
    } else {
        // The settling wait is the member's unless a setting gives another (a test's shorter one).
        const QString settleText = settings ? settings->value(kSettleKey) : QString();
        bool settleSet = false;
        const int settleMs = settleText.toInt(&settleSet);
        Sleep(settleSet && settleMs > 0 ? settleMs : member.settleMs);
        result = true;
    }
    CloseLayer(layer);
    return result;
}

FirmwareFileView::FirmwareFileView(MainWizardFrameUI* frame, ITransversalServicesProvider* services,
                                   FirmwareFilePage* page)
    : QWidget(frame), services_(services), page_(page) {
    title_ = new QLabel(this);
    // The label's own font is copied and changed, so the family stays that of the widget.
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSize(12);
    title_->setFont(bold);
    title_->setStyleSheet("color: red;");
    title_->setWordWrap(true);
    title_->setMinimumWidth(410);
    text1_ = new QLabel(this);
    text2_ = new QLabel(this);
    note_ = new QLabel(this);
    for (QLabel* label : {text1_, text2_, note_}) {
        label->setWordWrap(true);
        label->setMinimumWidth(405);
    }
    path_ = new QLineEdit(this);
    path_->setReadOnly(true);
    path_->setMinimumWidth(326);
    browse_ = new QPushButton(this);
    browse_->setMinimumWidth(75);
    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, &FirmwareFileView::onBrowseClicked);
    auto* inner = new QGridLayout();
    inner->setSpacing(0);
    inner->addWidget(text1_, 0, 0, 1, 3);
    inner->setRowMinimumHeight(1, 16);
    inner->addWidget(text2_, 2, 0, 1, 3);
    inner->setRowMinimumHeight(3, 16);
    inner->addWidget(path_, 4, 0);
    inner->setColumnMinimumWidth(1, 5);
    inner->addWidget(browse_, 4, 2);
    inner->addWidget(note_, 6, 0, 1, 3, Qt::AlignBottom);
    // Row 5 takes the spare height and pushes the note to the bottom.
    inner->setRowStretch(5, 1);
    auto* outer = new QGridLayout(this);
    outer->setSpacing(0);
    outer->setRowMinimumHeight(0, 20);
    outer->addWidget(title_, 1, 0);
    outer->setRowMinimumHeight(2, 26);
    outer->addLayout(inner, 3, 0);
    const bool rtl = services_ && services_->GetResourceManager() && services_->GetResourceManager()->IsRightToLeft();
    // The indent stands on the side where reading starts: 5 on the left, or 5 on the right for a
    // right-to-left language.
    inner->setContentsMargins(rtl ? 0 : 5, 0, rtl ? 5 : 0, 0);
    outer->setContentsMargins(rtl ? 0 : 10, 0, rtl ? 10 : 0, 0);
    if (frame) {
        connect(frame, &MainWizardFrameUI::refreshUI, this, &FirmwareFileView::retranslateUI);
    }
}

// An empty id gives an empty text without a lookup, which lets a member leave a label unused.
QString FirmwareFileView::Text(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources && !id.isEmpty() ? resources->GetText(IResourceManager::kText, id) : QString();
}

// Asks the page for its member afresh, so texts follow the current choice as well as the language.
// It runs on refreshUI and on each page initialisation.
void FirmwareFileView::retranslateUI() {
    const FirmwareMember member = page_->Member();
    title_->setText(Text(member.titleTextId));
    text1_->setText(Text(member.text1Id));
    text2_->setText(Text(member.text2Id));
    text2_->setVisible(!member.text2Id.isEmpty());
    browse_->setText(Text(member.buttonTextId));
    note_->setText(Text(member.noteTextId));
    // A label stands on the side its own text starts from. The window's right-to-left direction already
    // mirrors the alignment flags on screen, so there a right-to-left text takes "left" (shown on the right).
    const bool rtl = services_ && services_->GetResourceManager() && services_->GetResourceManager()->IsRightToLeft();
    for (QLabel* label : {title_, text1_, text2_, note_}) {
        // The direction is taken from the text itself, so the labels must be filled first. A
        // left-to-right text in a right-to-left window gets AlignRight, which is mirrored to the
        // left.
        const bool rtlText = label->text().isRightToLeft();
        label->setAlignment((rtlText != rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    }
}

void FirmwareFileView::onBrowseClicked() {
    const FirmwareMember member = page_->Member();
    const QString path = QFileDialog::getOpenFileName(this, Text(member.captionId), QString(), member.filter);
    // Cancelling the dialog returns an empty path; the earlier choice and the Next button then
    // stay as they were.
    if (path.isEmpty()) {
        return;
    }
    path_->setText(path);
    if (FirmwareWizardData* data = FirmwareWizardData::Current()) {
        data->firmwarePath = path_->text();
    }
    emit firmwareSelected(true);
}

// Brings the view in line with the record when the page is initialised: a path already there is
// shown and enables Next, an empty one disables it.
void FirmwareFileView::onInitActionPageUI() {
    retranslateUI();
    FirmwareWizardData* data = FirmwareWizardData::Current();
    const QString path = data ? data->firmwarePath : QString();
    path_->setText(path);
    emit firmwareSelected(!path.isEmpty());
}

} // namespace wizard
