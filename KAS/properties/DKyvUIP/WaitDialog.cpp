#include "WaitDialog.h"

#include "ChaseWidget.h"
#include "ILogger.h"
#include "IResourceManager.h"
#include "LogLevel.h"
#include "ParamList.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QRegion>
#include <QTimer>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

WaitDialog::WaitDialog(quillonUI1::ILogger* logger, IResourceManager* resources, const QStringList& names,
                       const QStringList& values, QWidget* parent)
    : QDialog(parent), logger_(logger), resources_(resources), parent_(parent) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialog] [Creating] {%s}", kLevelInfo, u"WaitDialog::WaitDialog");
    }
    defaultTextColor_ = paramlist::Value(names, values, QStringLiteral("DefaultTextColor"), defaultTextColor_);
    backgroundImage_ = paramlist::Value(names, values, QStringLiteral("WaitDialogBgImageID"), backgroundImage_);
    rightToLeftBackgroundImage_ =
        paramlist::Value(names, values, QStringLiteral("WaitDialogBgImageIDRtL"), rightToLeftBackgroundImage_);
}

WaitDialog::~WaitDialog() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialog] [Destructing] {%s}", kLevelInfo, u"WaitDialog::~WaitDialog");
    }
}

bool WaitDialog::Initialize() {
    const char16_t* method = u"WaitDialog::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialog] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    if (resources_ == nullptr) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [WaitDialog] [Initialize] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    BuildContent();
    state_ = 1;
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialog] [Initialize] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

void WaitDialog::BuildContent() {
    if (layout_ != nullptr) {
        return;
    }
    setWindowTitle(QString());
    setWindowFlags(Qt::WindowTitleHint);
    setFixedSize(250, 52);
    ApplyBackground();

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &WaitDialog::ForceShow);

    label_ = new QLabel();
    label_->setMinimumWidth(185);
    label_->setMinimumHeight(16);
    label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (!defaultTextColor_.isEmpty()) {
        label_->setStyleSheet(QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}"));
    }

    busyIndicator_ = new ChaseWidget();
    busyIndicator_->setFixedWidth(32);
    busyIndicator_->setFixedHeight(32);
    busyIndicator_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    busyIndicator_->SetRunning(true);

    layout_ = new QHBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addStretch();
    layout_->addWidget(label_);
    layout_->addSpacing(3);
    layout_->addWidget(busyIndicator_);
    layout_->addStretch();
    setLayout(layout_);
    busyIndicator_->setVisible(true);
}

void WaitDialog::ApplyBackground() {
    const bool rightToLeft = resources_->IsRightToLeft();
    const QString& identifier = rightToLeft ? rightToLeftBackgroundImage_ : backgroundImage_;
    const QString position = rightToLeft ? QStringLiteral("bottom right") : QStringLiteral("bottom left");
    QString path = resources_->GetResource(IResourceManager::kImage, identifier);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    setStyleSheet(QStringLiteral("QDialog{background-image: url(") + path + QStringLiteral(");background-position: ") +
                  position + QStringLiteral("; background-origin: content; background-repeat: none;}"));
    const QPixmap image(path);
    setMask(QRegion(image.mask()));
}

void WaitDialog::Show() {
    if (state_ == 1) {
        timer_->start(showDelay_);
    }
}

void WaitDialog::Hide() {
    if (state_ == 1) {
        timer_->stop();
        hide();
    }
}

void WaitDialog::SetTitle(const QString& title) {
    if (state_ == 1) {
        setWindowTitle(title);
    }
}

void WaitDialog::SetText(const QString& text) {
    if (state_ == 1) {
        label_->setText(text);
    }
}

void WaitDialog::SetShowDelay(int milliseconds) {
    showDelay_ = milliseconds;
}

void WaitDialog::ResetShowDelay() {
    showDelay_ = kDefaultShowDelay;
}

void WaitDialog::ForceShow() {
    timer_->stop();
    ApplyBackground();
    show();
}
