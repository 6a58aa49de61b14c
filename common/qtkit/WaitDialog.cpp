/*
 * Runs a message window through a delay timer and, for framed operations, an event filter on the
 * whole application. Initialize must succeed first: it builds the content and sets state_ to 1,
 * and until then Show, Hide and the text setters do nothing. Show starts the timer, its timeout
 * calls ForceShow, and Hide stops the timer and hides the window. With framing, depth_ counts
 * nested Show calls; the first one installs the filter, and eventFilter drops input until the
 * matching last Hide, or longer for keys still held.
 */
#include "qtkit/WaitDialog.h"

#include "qtkit/ChaseWidget.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using qtkit::kWaitLevelError;
using qtkit::kWaitLevelInfo;

namespace {

// The value of name (its first occurrence), or fallback when the name is absent or has no value beside it.
QString Parameter(const QStringList& names, const QStringList& values, const QString& name, const QString& fallback) {
    const int index = names.indexOf(name);
    return index >= 0 && index < values.size() ? values.at(index) : fallback;
}

// What the user does to a window: what the window system delivers, and the shortcuts its keys trigger (sent
// by the application itself).
bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::Shortcut:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

WaitDialog::WaitDialog(qtkit::WaitDialogHost host, const QStringList& names, const QStringList& values, QWidget* parent,
                       const qtkit::WaitDialogOptions& options)
    : QDialog(parent), host_(std::move(host)), options_(options) {
    if (options_.logLifetime) {
        host_.Log(u"[%s] [WaitDialog] [Creating] {%s}", kWaitLevelInfo, u"WaitDialog::WaitDialog");
    }
    defaultTextColor_ = Parameter(names, values, QStringLiteral("DefaultTextColor"), defaultTextColor_);
    backgroundImage_ = Parameter(names, values, QStringLiteral("WaitDialogBgImageID"), backgroundImage_);
    rightToLeftBackgroundImage_ =
        Parameter(names, values, QStringLiteral("WaitDialogBgImageIDRtL"), rightToLeftBackgroundImage_);
}

WaitDialog::~WaitDialog() {
    if (options_.logLifetime) {
        host_.Log(u"[%s] [WaitDialog] [Destructing] {%s}", kWaitLevelInfo, u"WaitDialog::~WaitDialog");
    }
    // Must come before UnblockInput, which leaves the filter installed as long as a key counts as
    // held.
    heldKeys_.clear();
    UnblockInput();
}

bool WaitDialog::Initialize() {
    const char16_t* method = u"WaitDialog::Initialize";
    host_.Log(u"[%s] [WaitDialog] [Initialize] {%s}", kWaitLevelInfo, method);
    if (state_ == 1) {
        return true;
    }
    if (!host_.HasResources()) {
        host_.Log(u"[%s] [WaitDialog] [Initialize] [fail] {%s}", kWaitLevelError, method);
        return false;
    }
    BuildContent();
    state_ = 1;
    host_.Log(u"[%s] [WaitDialog] [Initialize] [pass] {%s}", kWaitLevelInfo, method);
    return true;
}

void WaitDialog::BuildContent() {
    if (layout_ != nullptr) {
        return;
    }
    setWindowTitle(QString());
    setWindowFlags(options_.buildFlags);
    setFixedSize(250, 52);
    ApplyBackground();

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &WaitDialog::ForceShow);

    // Created without a parent, like the indicator and the button; setLayout below makes the
    // dialog their parent, which then deletes them.
    label_ = new QLabel();
    label_->setMinimumWidth(185);
    label_->setMinimumHeight(16);
    if (!options_.withButton) {
        label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (!defaultTextColor_.isEmpty()) {
        label_->setStyleSheet(QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}"));
    }

    busyIndicator_ = new ChaseWidget();
    busyIndicator_->setFixedWidth(32);
    busyIndicator_->setFixedHeight(32);
    busyIndicator_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    busyIndicator_->SetDirection(options_.followTextDirection ? ChaseWidget::Direction::Widget
                                                              : ChaseWidget::Direction::Application);
    busyIndicator_->SetRunning(true);

    layout_ = new QHBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addStretch();
    if (options_.withButton) {
        button_ = new QPushButton();
        button_->setFixedSize(68, 15);
        QFont font = button_->font();
        font.setPointSize(7);
        button_->setFont(font);
        connect(button_, &QPushButton::clicked, this, &WaitDialog::onButtonClicked);
        // Hidden explicitly, so that showing the dialog does not bring it up with the other
        // children; SetButtonVisible does that.
        button_->hide();

        auto* column = new QVBoxLayout();
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The stretches above and below centre the column. With the label at its minimum height of
        // 16, the gap of 3 and the button of 15 make 34 of the window's 52 pixels, which leaves 18
        // to share.
        column->addStretch();
        column->addWidget(label_, 0, Qt::AlignCenter);
        column->addSpacing(3);
        column->addWidget(button_, 0, Qt::AlignCenter);
        column->addStretch();
        layout_->addLayout(column);
    } else {
        layout_->addWidget(label_);
    }
    layout_->addSpacing(3);
    layout_->addWidget(busyIndicator_);
    layout_->addStretch();
    setLayout(layout_);
    busyIndicator_->setVisible(true);
}

void WaitDialog::ApplyBackground() {
    const bool rightToLeft = host_.rightToLeft();
    const QString& identifier = rightToLeft ? rightToLeftBackgroundImage_ : backgroundImage_;
    const QString position = rightToLeft ? QStringLiteral("bottom right") : QStringLiteral("bottom left");
    QString path = host_.imagePath(identifier);
    // A backslash starts an escape in a style sheet, so "C:\img\wait.png" has to become
    // "C:/img/wait.png" to work inside url().
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    setStyleSheet(QStringLiteral("QDialog{background-image: url(") + path + QStringLiteral(");background-position: ") +
                  position + QStringLiteral("; background-origin: content; background-repeat: none;}"));
    if (options_.followTextDirection) {
        setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }
    // A picture without transparency (or none) gives an empty region: the window keeps its rectangle.
    const QPixmap image(path);
    setMask(QRegion(image.mask()));
}

void WaitDialog::Show() {
    if (state_ != 1) {
        return;
    }
    if (options_.frameOperations) {
        // The first Show finds 0 and goes on. For Show, Show, Hide, Hide the depth runs 1, 2, 1,
        // 0, and only the last Hide takes the window away.
        if (depth_++ > 0) {
            return; // joins the running operation, whose delay runs on
        }
        BlockInput();
    }
    // Starting a running timer restarts it: without framing, a second Show 200 ms into a delay of
    // 300 puts the appearance at 500 ms.
    timer_->start(showDelay_);
}

void WaitDialog::Hide() {
    if (state_ != 1) {
        return;
    }
    if (options_.frameOperations) {
        if (depth_ > 1) {
            --depth_; // a Show inside the operation: it goes on
            return;
        }
        // Also reached by a Hide without a Show, so the depth cannot fall below zero.
        depth_ = 0;
    }
    timer_->stop();
    hide();
    // Without framing the filter was never installed, and this has nothing to undo.
    UnblockInput();
}

bool WaitDialog::IsWaiting() const {
    return timer_ != nullptr && timer_->isActive();
}

void WaitDialog::BlockInput() {
    // The list is a snapshot. Windows opened later in the operation stay usable, and the dialog
    // itself is left out so that its button can be clicked.
    blockedWindows_.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) {
            blockedWindows_.append(window);
        }
    }
    // The filter may still be installed for a key held since the last operation. Qt keeps a filter
    // object only once per target, so a single removal is enough later.
    QCoreApplication::instance()->installEventFilter(this);
}

void WaitDialog::UnblockInput() {
    blockedWindows_.clear();
    // The filter stays for the repeats of the keys still held.
    if (heldKeys_.isEmpty()) {
        // The instance is null when the dialog outlives the application object.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeEventFilter(this);
        }
    }
}

bool WaitDialog::eventFilter(QObject* watched, QEvent* event) {
    if (!IsUserInput(event)) {
        return QDialog::eventFilter(watched, event);
    }
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    const auto* key = isKey ? static_cast<const QKeyEvent*>(event) : nullptr;
    if (depth_ == 0) {
        // After the operation: a held key's repeats go; its release (or a new press, when the release went
        // elsewhere) ends it.
        if (key == nullptr || !heldKeys_.contains(key->key())) {
            return QDialog::eventFilter(watched, event);
        }
        if (key->isAutoRepeat()) {
            return true;
        }
        // With two keys held, the release of the first leaves the other in the set, so
        // UnblockInput keeps the filter until that one is released too.
        heldKeys_.remove(key->key());
        UnblockInput();
        return QDialog::eventFilter(watched, event);
    }
    // A shortcut goes to the shortcut object, whose parent is the widget it belongs to.
    QObject* object = watched;
    while (object != nullptr && !object->isWidgetType()) {
        object = object->parent();
    }
    // An object with no widget among its parents belongs to none of the blocked windows, so its
    // event passes.
    if (object == nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    const QWidget* window = static_cast<QWidget*>(object)->window();
    // A window deleted during the operation leaves a null entry, which cannot match because
    // window() gives at least the widget itself.
    for (const QPointer<QWidget>& blocked : blockedWindows_) {
        if (blocked == window) {
            // Repeats are recorded as well: a key already down when the operation began, such as
            // the Enter that started it, enters the set with its first repeat.
            if (key != nullptr && event->type() == QEvent::KeyPress) {
                heldKeys_.insert(key->key());
            } else if (key != nullptr && !key->isAutoRepeat()) {
                // A held key can arrive as pairs of press and release marked as repeats; only a
                // release without that mark means the key is up.
                heldKeys_.remove(key->key());
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WaitDialog::reject() {
    // QDialog turns Escape into this call. Hide uses hide() directly, so it still works when this
    // does nothing.
    if (!options_.keepUntilHidden) {
        QDialog::reject();
    }
}

void WaitDialog::closeEvent(QCloseEvent* event) {
    if (options_.keepUntilHidden) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void WaitDialog::SetTitle(const QString& title) {
    if (state_ == 1) {
        setWindowTitle(title);
    }
}

void WaitDialog::SetText(const QString& text) {
    // The label exists only after Initialize; a text set earlier is dropped, not kept for later.
    if (state_ == 1) {
        label_->setText(text);
    }
}

void WaitDialog::SetButtonText(const QString& text) {
    if (state_ == 1 && button_ != nullptr) {
        button_->setText(text);
    }
}

void WaitDialog::SetButtonVisible(bool visible) {
    if (state_ == 1 && button_ != nullptr) {
        button_->setVisible(visible);
    }
}

void WaitDialog::SetShowDelay(int milliseconds) {
    // Read when a Show next starts the timer; a delay already running keeps its length. This works
    // before Initialize too.
    showDelay_ = milliseconds;
}

void WaitDialog::ResetShowDelay() {
    showDelay_ = kDefaultShowDelay;
}

void WaitDialog::ForceShow() {
    if (state_ != 1) {
        return;
    }
    // The timer is not single-shot and would fire again after each further delay. A direct call
    // also ends a delay that is still running.
    timer_->stop();
    // Done at each appearance, because the text direction may have changed since the content was
    // built.
    ApplyBackground();
    show();
}

void WaitDialog::onButtonClicked() {
    // The click only goes out as a signal; the window and a running operation stay until Hide.
    emit buttonClicked();
}
