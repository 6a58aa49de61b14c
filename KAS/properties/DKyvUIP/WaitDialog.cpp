/*
 * Runs the wait dialog: a counted Show and Hide pair, a delay timer and an event filter on the
 * application. The outermost Show records the visible windows, installs the filter and starts the
 * timer; ForceShow displays the dialog if the timer fires first. The matching Hide stops the
 * timer, hides the dialog and lifts the block, except that the filter stays while heldKeys_ has
 * entries. Initialize must come first, since it creates the timer and label that the other methods
 * use.
 */
#include "WaitDialog.h"

#include "ChaseWidget.h"
#include "ILogger.h"
#include "IResourceManager.h"
#include "LogLevel.h"
#include "ParamList.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QRegion>
#include <QTimer>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

namespace {

// What the user does to a window: what the window system delivers, and the shortcuts its keys trigger (sent
// by the application itself).
bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
    // Qt sends a shortcut event itself, so it is not spontaneous and would slip past the test used
    // for the input below.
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
        // Events the program sends or posts are not spontaneous, so simulated clicks and keys
        // still get through.
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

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
    // Cleared first because UnblockInput leaves the filter installed while a key counts as held,
    // and the application must not keep a filter that is being destroyed.
    heldKeys_.clear();
    UnblockInput();
}

bool WaitDialog::Initialize() {
    const char16_t* method = u"WaitDialog::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [WaitDialog] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    // ApplyBackground uses resources_ without a test, so the build must not start without it.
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

    // A QTimer repeats by default; ForceShow stops it at the first timeout.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &WaitDialog::ForceShow);

    // Created without a parent, like the indicator below; setLayout makes both children of the
    // dialog, which then deletes them.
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
    // The stretches at both ends centre the pair. The label's minimum and the indicator take 185 +
    // 32 = 217 of the 250 pixels, and the rest goes to spacing and stretches.
    layout_->addStretch();
    layout_->addWidget(label_);
    layout_->addSpacing(3);
    layout_->addWidget(busyIndicator_);
    layout_->addStretch();
    setLayout(layout_);
    // Comes after setLayout, because a widget shown while it has no parent becomes a window of its
    // own.
    busyIndicator_->setVisible(true);
}

// Asks for the reading direction and the image path afresh on each call, so a change since the
// last showing takes effect when ForceShow calls it again.
void WaitDialog::ApplyBackground() {
    const bool rightToLeft = resources_->IsRightToLeft();
    const QString& identifier = rightToLeft ? rightToLeftBackgroundImage_ : backgroundImage_;
    const QString position = rightToLeft ? QStringLiteral("bottom right") : QStringLiteral("bottom left");
    QString path = resources_->GetResource(IResourceManager::kImage, identifier);
    // A backslash is an escape character in a style sheet, so the path in url() needs forward
    // slashes.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    setStyleSheet(QStringLiteral("QDialog{background-image: url(") + path + QStringLiteral(");background-position: ") +
                  position + QStringLiteral("; background-origin: content; background-repeat: none;}"));
    const QPixmap image(path);
    // The opaque pixels become the window's shape. An image without transparency, or one that
    // fails to load, has a null mask and gives an empty region.
    setMask(QRegion(image.mask()));
}

void WaitDialog::Show() {
    if (state_ != 1) {
        return;
    }
    // For nested calls Show, Show, Hide, Hide the depth runs 1, 2, 1, 0: only the first Show
    // blocks input and starts the timer, and only the last Hide ends the operation.
    if (depth_++ > 0) {
        return; // joins the running operation, whose delay runs on
    }
    BlockInput();
    timer_->start(showDelay_);
}

void WaitDialog::Hide() {
    if (state_ != 1) {
        return;
    }
    if (depth_ > 1) {
        --depth_; // a Show inside the operation: it goes on
        return;
    }
    // Also reached by a Hide without a Show; the depth then stays at 0 and does not turn negative.
    depth_ = 0;
    timer_->stop();
    hide();
    UnblockInput();
}

void WaitDialog::BlockInput() {
    // The list is a snapshot: a window opened during the operation, such as a message box, is not
    // in it and keeps its input. The QPointer entries turn null if a window is destroyed
    // meanwhile.
    blockedWindows_.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) {
            blockedWindows_.append(window);
        }
    }
    // If the filter is still installed for a held key, Qt moves it to the front and does not add
    // it twice.
    QCoreApplication::instance()->installEventFilter(this);
}

void WaitDialog::UnblockInput() {
    blockedWindows_.clear();
    // The filter stays for the repeats of the keys still held.
    if (heldKeys_.isEmpty()) {
        // The dialog may be destroyed after the application object, when there is nothing left to
        // remove the filter from.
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
        // Example: Enter goes down during the operation and is still held at Hide. Its repeats end
        // here; the real release takes it out of heldKeys_, and if it was the last key,
        // UnblockInput removes the filter.
        if (key->isAutoRepeat()) {
            return true;
        }
        heldKeys_.remove(key->key());
        UnblockInput();
        return QDialog::eventFilter(watched, event);
    }
    // A shortcut goes to the shortcut object, whose parent is the widget it belongs to.
    QObject* object = watched;
    while (object != nullptr && !object->isWidgetType()) {
        object = object->parent();
    }
    // With no widget in the parent chain there is no window to compare, so the event passes.
    if (object == nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    const QWidget* window = static_cast<QWidget*>(object)->window();
    for (const QPointer<QWidget>& blocked : blockedWindows_) {
        if (blocked == window) {
            if (key != nullptr && event->type() == QEvent::KeyPress) {
                // Repeats are recorded too, so a key already down before the operation began is
                // caught by its first repeat.
                heldKeys_.insert(key->key());
            } else if (key != nullptr && !key->isAutoRepeat()) {
                heldKeys_.remove(key->key());
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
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
    // Works before Initialize as well. Show reads the value when it starts the timer, so a running
    // delay is not changed.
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
