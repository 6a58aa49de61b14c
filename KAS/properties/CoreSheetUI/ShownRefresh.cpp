/*
 * Runs a refresh at once or parks it in waiting_, from where the root's Show event leads through a
 * zero timer to RunWaiting.
 */
#include "ShownRefresh.h"

#include <QEvent>
#include <QTimer>

namespace sheetui {

void ShownRefresh::Run(QWidget* root, std::function<void()> refresh) {
    if (root == nullptr || !refresh) {
        return;
    }
    if (root->isVisible() || root->isWindow()) {
        // An older kept refresh is dropped, as this newer one reads everything.
        waiting_ = nullptr;
        refresh();
        return;
    }
    waiting_ = std::move(refresh);
    if (root_ != root) {
        if (root_ != nullptr) {
            root_->removeEventFilter(this);
        }
        root_ = root;
        root->installEventFilter(this);
    }
}

bool ShownRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_ && event->type() == QEvent::Show && waiting_ && !scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] { RunWaiting(); });
    }
    return QObject::eventFilter(watched, event);
}

void ShownRefresh::RunWaiting() {
    scheduled_ = false;
    if (!waiting_) {
        return;
    }
    // Moved out and cleared before the call, so that a refresh which calls Run again can park a
    // new one without losing it.
    std::function<void()> refresh = std::move(waiting_);
    waiting_ = nullptr;
    refresh();
}

} // namespace sheetui
