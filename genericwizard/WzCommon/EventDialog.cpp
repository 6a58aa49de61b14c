/*
 * Builds the event dialog completely in its constructor: texts and pictures come from the resource
 * manager, colours from the frame's settings, and the kind decides icon, title and buttons.
 * Afterwards the slots only end the dialog or start a command for Help and page links. The caller
 * runs the dialog modally and reads its result, which carries a choice only for warnings. The
 * frame, services and context pointers are kept and used again on a Help click, so they must
 * outlive the dialog.
 */
#include "EventDialog.h"

#include "ILogger.h"
#include "IResourceManager.h"
#include "ITransversalServicesProvider.h"
#include "IWizardFrame.h"
#include "WizardContext.h"
#include "WizardUtils.h"
#include "WizardWebView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebPage>
#include <QWebView>

namespace wizard {

namespace {
constexpr const char* kDrvTypePathKey = "DrvTypePath";
constexpr const char* kBannerFontColorKey = "BannerFontColor";
} // namespace

EventDialog::EventDialog(IWizardFrame* frame, const QString& kind, ILogger* logger,
                         ITransversalServicesProvider* services, WizardContext* context, int eventId, int printerType,
                         bool helpHidden, const QString& helpTarget, const QString& parameter)
    : QDialog(frame ? frame->FrameWidget() : nullptr), frame_(frame), logger_(logger), services_(services),
      context_(context), helpTarget_(helpTarget) {
    // Without services or a resource manager the dialog is still built, left to right, with empty
    // texts and a blank page.
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    const bool rtl = resources && resources->IsRightToLeft();
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);

    setWindowTitle(Text("7"));
    // Inside a style sheet's url() a backslash starts an escape, so Windows paths are converted to
    // forward slashes first.
    setStyleSheet("QDialog{background-image: url(" + BackslashesToSlashes(ImagePath(rtl ? "10" : "4")) +
                  ");background-position: " + (rtl ? "bottom right" : "bottom left") +
                  "; background-origin: content; background-repeat: none;}");

    const QString bannerColor =
        frame_ && frame_->GetSettings() ? frame_->GetSettings()->value(kBannerFontColorKey) : QString();
    banner_ = new QLabel(this);
    banner_->setMinimumSize(492, 42);
    banner_->setMaximumHeight(42);
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setStyleSheet("background-image: url(" + BackslashesToSlashes(ImagePath("5")) + ");color: " + bannerColor +
                           "; font: bold; font-size: 12pt");
    // The layout sits on the banner label itself, so the icon lies at its leading edge while the
    // label's own text stays centred across the full width.
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(0, 0, 0, 0);
    bannerRow->setSpacing(0);
    bannerRow->addSpacing(5);
    icon_ = new QLabel(banner_);
    icon_->setFixedSize(30, 30);
    icon_->setScaledContents(true);
    bannerRow->addWidget(icon_);
    bannerRow->addStretch();

    helpButton_ = new QPushButton(Text("4"), this);
    helpButton_->setMinimumSize(75, 23);
    helpButton_->setDefault(false);
    helpButton_->setAutoDefault(false);
    helpButton_->setVisible(!helpHidden);
    connect(helpButton_, &QPushButton::clicked, this, &EventDialog::onHelpClicked);

    buttonRow_ = new QHBoxLayout();
    // The side margins are swapped by hand: Help comes first in the row and keeps 8 pixels from
    // its outer edge, on the left or, in right-to-left languages, on the right.
    if (rtl) {
        buttonRow_->setContentsMargins(1, 0, 8, 0);
    } else {
        buttonRow_->setContentsMargins(8, 0, 1, 0);
    }
    buttonRow_->addWidget(helpButton_);
    buttonRow_->addStretch();

    setFixedSize(500, 250);
    setWindowModality(Qt::ApplicationModal);
    // Naming the hints explicitly leaves out the title bar's close button. Escape still works and
    // rejects the dialog, which for a warning equals Return.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    webView_ = new QWebView(this);
    // Delegation makes the view emit linkClicked instead of loading the target itself; without it
    // LinkClickedSlot would never run and links would replace the event page.
    webView_->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    webView_->setContextMenuPolicy(Qt::NoContextMenu);
    PrepareWizardWebView(webView_);
    // The width is what the margins leave: 500 minus 4 + 4 of the main layout and 4 + 4 of the web
    // row gives 484. Change these values together.
    webView_->setFixedSize(484, 160);
    webView_->setStyleSheet("background-color: transparent;");
    QPalette palette = webView_->palette();
    // A transparent base brush, together with clearing the opaque-paint attribute below, lets the
    // dialog's background picture show through the page.
    palette.setBrush(QPalette::Base, Qt::transparent);
    webView_->page()->setPalette(palette);
    webView_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(webView_, &QWebView::linkClicked, this, &EventDialog::LinkClickedSlot);

    if (kind == QLatin1String(kError)) {
        banner_->setText(Text("30"));
        icon_->setPixmap(QPixmap(BackslashesToSlashes(ImagePath("6"))));
        closeButton_ = MakeButton("31");
        // Closing a QDialog rejects it, so errors and notices end with Rejected; callers should
        // read no choice into that.
        connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
        buttonRow_->addWidget(closeButton_);
    } else if (kind == QLatin1String(kInfo)) {
        banner_->setText(Text("34"));
        icon_->setPixmap(QPixmap(BackslashesToSlashes(ImagePath("7"))));
        closeButton_ = MakeButton("33");
        connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
        buttonRow_->addWidget(closeButton_);
    } else {
        // This branch also takes unknown kinds, so a misspelt kind shows two buttons.
        banner_->setText(Text("32"));
        icon_->setPixmap(QPixmap(BackslashesToSlashes(ImagePath("8"))));
        continueButton_ = MakeButton("35");
        connect(continueButton_, &QPushButton::clicked, this, &EventDialog::onContinueClicked);
        returnButton_ = MakeButton("36");
        connect(returnButton_, &QPushButton::clicked, this, &EventDialog::onReturnClicked);
        buttonRow_->addWidget(continueButton_);
        buttonRow_->addSpacing(7);
        buttonRow_->addWidget(returnButton_);
    }

    // The event ID serves as page ID and the printer type as section, so event 12 with type 0
    // looks up page 12 under "Common". An unlisted page gives an empty path and the view stays
    // blank.
    const QString page =
        resources ? resources->GetSectionText(IResourceManager::kText, QString::number(eventId), printerType, parameter)
                  : QString();
    if (!page.isEmpty()) {
        webView_->setUrl(QUrl::fromLocalFile(BackslashesToSlashes(page)));
    }

    mainLayout_ = new QVBoxLayout(this);
    mainLayout_->setContentsMargins(4, 0, 4, 0);
    mainLayout_->setSpacing(0);
    mainLayout_->addSpacing(4);
    mainLayout_->addWidget(banner_);
    mainLayout_->addSpacing(4);
    auto* webRow = new QHBoxLayout();
    webRow->setContentsMargins(4, 0, 4, 0);
    webRow->addWidget(webView_);
    mainLayout_->addLayout(webRow);
    mainLayout_->addSpacing(10);
    mainLayout_->addLayout(buttonRow_);
    mainLayout_->addStretch();
}

QString EventDialog::Text(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kText, id) : QString();
}

QString EventDialog::ImagePath(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kImagePath, id) : QString();
}

QPushButton* EventDialog::MakeButton(const QString& textId) {
    auto* button = new QPushButton(Text(textId), this);
    button->setMinimumSize(75, 23);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one. Switching this off keeps a stray Enter from answering the event.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Has an effect on warnings only; for the other kinds the button was never made and the pointer is
// null.
void EventDialog::SetContinueButtonText(const QString& textId) {
    if (continueButton_) {
        continueButton_->setText(Text(textId));
    }
}

void EventDialog::SetReturnButtonText(const QString& textId) {
    if (returnButton_) {
        returnButton_->setText(Text(textId));
    }
}

void EventDialog::onContinueClicked() {
    accept();
}

void EventDialog::onReturnClicked() {
    reject();
}

void EventDialog::onHelpClicked() {
    if (logger_) {
        logger_->Log(u"[%s] [EventDialog] [onHelpClicked] {%s}", kLevelDebug, u"wizard::EventDialog::onHelpClicked");
    }
    // The settings value is appended as it is, so the separator must already be in one of the two
    // parts. Without a context, driver type 0 is looked up.
    const QString appPath = frame_ ? frame_->GetAppPath() : QString();
    const QString listPath =
        appPath + (frame_ && frame_->GetSettings() ? frame_->GetSettings()->value(kDrvTypePathKey) : QString());
    const QString driverTypeName = GetDataFileValueById(context_ ? context_->driverType : 0, listPath, "");
    QString command = ReplaceDriverTypeTag(helpTarget_, driverTypeName);
    if (!command.isEmpty()) {
        command = "start " + command;
    }
    RunShellCommand(command, "", false, false);
}

void EventDialog::LinkClickedSlot(const QUrl& url) {
    RunShellCommand("start " + url.toString(), "", false, false);
}

} // namespace wizard
