/*
 * Shows a small wait message with an animation and an optional button, but only when the wait
 * lasts long enough. Show starts a single-shot timer whose timeout runs ForceShow, and Hide
 * cancels it, so a short operation never flashes a window. Initialize builds the widgets and must
 * succeed first: until then Show, Hide and the setters do nothing.
 */
#include "WaitDialog.h"

#include "ChaseWidget.h"
#include "ILogger.h"
#include "IResourceManager.h"
#include "IWaitDialogHelperManager.h"
#include "WizardUtils.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

WaitDialog::WaitDialog(wizard::ILogger* logger, IResourceManager* resources, const QStringList& parameterNames,
                       const QStringList& parameterValues, QWidget* parent)
    : QDialog(parent), logger_(logger), resources_(resources), parentWidget_(parent) {
    // The two lists are read in pairs up to the shorter one's end. Unknown names are skipped, and
    // a repeated name takes its last value.
    for (int i = 0; i < parameterNames.size() && i < parameterValues.size(); ++i) {
        if (parameterNames[i] == QLatin1String(wizard::kDefaultTextColorParam)) {
            labelColor_ = parameterValues[i];
        } else if (parameterNames[i] == QLatin1String(wizard::kWaitDialogBgImageParam)) {
            bgImageId_ = parameterValues[i];
        } else if (parameterNames[i] == QLatin1String(wizard::kWaitDialogBgImageRtlParam)) {
            bgImageIdRtl_ = parameterValues[i];
        }
    }
    timer_.setSingleShot(true);
}

bool WaitDialog::Initialize() {
    if (logger_) {
        logger_->Log(u"[%s] [WaitDialog] [Initialize] {%s}", wizard::kLevelInfo, u"WaitDialog::Initialize");
    }
    // A repeated call succeeds without building a second set of widgets or connecting the signals
    // twice.
    if (initialized_) {
        return true;
    }
    if (!resources_) {
        if (logger_) {
            logger_->Log(u"[%s] [WaitDialog] [Initialize] [fail] {%s}", wizard::kLevelError, u"WaitDialog::Initialize");
        }
        return false;
    }
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The row fits: 185 for the label, 3 of spacing and 32 for the animation make 220 of 250
    // pixels, and the stretches share the other 30.
    setFixedSize(250, 52);
    ApplyBackground();
    connect(&timer_, &QTimer::timeout, this, &WaitDialog::ForceShow);

    label_ = new QLabel(this);
    label_->setMinimumSize(185, 16);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    if (!labelColor_.isEmpty()) {
        label_->setStyleSheet(" QLabel { color: " + labelColor_ + "}");
    }
    chase_ = new ChaseWidget(this);
    chase_->setFixedSize(32, 32);
    chase_->setAnimated(true);
    button_ = new QPushButton(this);
    button_->setFixedSize(68, 15);
    QFont font = button_->font();
    font.setPointSize(7);
    button_->setFont(font);
    connect(button_, &QPushButton::clicked, this, &WaitDialog::onButtonClicked);
    // Stays hidden until SetButtonVisible(true), so a plain wait offers no button.
    button_->hide();

    // Created without a parent; addLayout below makes it a child of horizontal_, which belongs to
    // the dialog.
    vertical_ = new QVBoxLayout();
    vertical_->setContentsMargins(0, 0, 0, 0);
    vertical_->setSpacing(0);
    vertical_->addStretch();
    vertical_->addWidget(label_, 0, Qt::AlignCenter);
    vertical_->addSpacing(3);
    vertical_->addWidget(button_, 0, Qt::AlignCenter);
    vertical_->addStretch();
    horizontal_ = new QHBoxLayout(this);
    horizontal_->setContentsMargins(0, 0, 0, 0);
    horizontal_->addStretch();
    horizontal_->addLayout(vertical_);
    horizontal_->addSpacing(3);
    horizontal_->addWidget(chase_);
    horizontal_->addStretch();

    initialized_ = true;
    if (logger_) {
        logger_->Log(u"[%s] [WaitDialog] [Initialize] [pass] {%s}", wizard::kLevelInfo, u"WaitDialog::Initialize");
    }
    return true;
}

void WaitDialog::ApplyBackground() {
    const bool rtl = resources_->IsRightToLeft();
    // Forward slashes are needed because a backslash starts an escape inside a style sheet's
    // url().
    const QString path = wizard::BackslashesToSlashes(
        resources_->GetText(IResourceManager::kImagePath, rtl ? bgImageIdRtl_ : bgImageId_));
    setStyleSheet("QDialog{background-image: url(" + path + ");background-position: " +
                  (rtl ? "bottom right" : "bottom left") + "; background-origin: content; background-repeat: none;}");
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QPixmap pixmap(path);
    // The image's mask shapes the window. When the image cannot be loaded, the mask of an earlier
    // one is removed, or the dialog would keep its old outline.
    if (!pixmap.isNull()) {
        setMask(pixmap.mask());
    } else {
        clearMask();
    }
}

void WaitDialog::Show() {
    if (initialized_) {
        // Calling Show again while the timer runs starts the delay afresh.
        timer_.start(showDelay_);
    }
}

void WaitDialog::Hide() {
    if (initialized_) {
        // Without this a pending Show would still bring the dialog up after Hide.
        timer_.stop();
        hide();
    }
}

void WaitDialog::SetTitle(const QString& text) {
    if (initialized_) {
        setWindowTitle(text);
    }
}

void WaitDialog::SetText(const QString& text) {
    if (initialized_) {
        label_->setText(text);
    }
}

void WaitDialog::SetButtonText(const QString& text) {
    if (initialized_) {
        button_->setText(text);
    }
}

void WaitDialog::SetButtonVisible(bool visible) {
    if (initialized_) {
        button_->setVisible(visible);
    }
}

void WaitDialog::closeEvent(QCloseEvent* event) {
    // Refuses close requests from the user or the window system; Hide still works because hide()
    // sends no close event.
    event->ignore();
}

void WaitDialog::ForceShow() {
    // Matters when this is called directly while a delayed Show is pending; after a time-out the
    // single-shot timer has already stopped.
    timer_.stop();
    // Done again at each showing, since the reading direction may have changed with the language
    // since Initialize.
    ApplyBackground();
    show();
}

void WaitDialog::onButtonClicked() {
    // Passes the click on and leaves the dialog visible; what happens next is up to the connected
    // code.
    emit buttonClicked();
}
