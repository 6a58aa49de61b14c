/*
 * Draws the ring from one counter: the timer started by SetRunning advances segment_, and each
 * repaint turns that counter into one shade per dot. A stopped widget has no timer and paints its
 * dots in the window colour. An enabled, non-null pixmap replaces the ring, whether running or
 * not.
 */
#include "qtkit/ChaseWidget.h"

#include <QApplication>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace {
// Must equal 360 / step_, the number of dots paintEvent draws; otherwise shades would repeat or be
// missing around the ring.
constexpr int kDots = 360 / 40;
}

ChaseWidget::ChaseWidget(QWidget* parent, const QPixmap& pixmap, bool pixmapEnabled)
    : QWidget(parent), pixmap_(pixmap), pixmapEnabled_(pixmapEnabled) {}

void ChaseWidget::SetRunning(bool running) {
    if (running == running_) {
        return;
    }
    running_ = running;
    // The old timer goes before a new one starts, so at most one timer drives the counter; -1
    // means none.
    if (timerId_ != -1) {
        killTimer(timerId_);
        timerId_ = -1;
    }
    if (running_) {
        segment_ = 0;
        timerId_ = startTimer(tickPeriod_);
    }
    update();
}

void ChaseWidget::SetDirection(Direction direction) {
    direction_ = direction;
    update();
}

QSize ChaseWidget::sizeHint() const {
    return QSize(32, 32);
}

// Shades fall in steps of 28 (255 / 9): at segment 0, index 0 gives 255 and index 8 gives 255 - 8
// * 28 = 31. At segment 1 index 8 is the 255 one, so the bright dot moves towards lower indexes.
int ChaseWidget::GreyLevel(int index, int segment) {
    return std::max(0, 255 - (255 / kDots) * ((index + segment) % kDots));
}

void ChaseWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (pixmapEnabled_ && !pixmap_.isNull()) {
        painter.drawPixmap(0, 0, pixmap_);
        return;
    }
    const int dots = 360 / step_;
    // For the 32 x 32 size hint the extent is 24, so dots 5 pixels wide start 6 pixels from the
    // centre.
    const int extent = std::min(width() - 8, height() - 8);
    const int offset = extent / 4;
    const int diameter = extent / 4 - 1;

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(running_ ? QColor(Qt::gray) : palette().dark().color());
    painter.translate(width() / 2, height() / 2);
    const Qt::LayoutDirection layout =
        direction_ == Direction::Application ? QApplication::layoutDirection() : layoutDirection();
    const bool rightToLeft = layout == Qt::RightToLeft;
    for (int i = 0; i < dots; ++i) {
        // Rotations add up over the loop, so dot i sits (i + 1) * 40 degrees from the start, and
        // the sign alone reverses the ring.
        painter.rotate(rightToLeft ? step_ : -step_);
        if (running_) {
            const int grey = GreyLevel(i, segment_);
            painter.setBrush(QColor(grey, grey, grey));
        } else {
            painter.setBrush(palette().window());
        }
        painter.drawEllipse(QRect(offset, -diameter / 2, diameter, diameter));
    }
}

void ChaseWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        ++segment_;
        update();
    }
    QWidget::timerEvent(event);
}
