/*
 * Draws a ring of dots whose greys move on by one place at each timer tick: setAnimated starts and
 * stops the timer, timerEvent advances segment_, and paintEvent works out the whole picture from
 * that counter.
 */
#include "ChaseWidget.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

ChaseWidget::ChaseWidget(QWidget* parent, const QPixmap& pixmap, bool pixmapEnabled)
    : QWidget(parent), pixmap_(pixmap), pixmapEnabled_(pixmapEnabled) {}

void ChaseWidget::setAnimated(bool animated) {
    // Setting the same state again leaves a running timer and its segment alone, so the ring does
    // not jump back to its start.
    if (animated_ == animated) {
        return;
    }
    animated_ = animated;
    if (timerId_ != -1) {
        killTimer(timerId_);
        timerId_ = -1;
    }
    if (animated_) {
        segment_ = 0;
        timerId_ = startTimer(delay_);
    }
    update();
}

void ChaseWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (pixmapEnabled_ && !pixmap_.isNull()) {
        painter.drawPixmap(0, 0, pixmap_);
        return;
    }
    const int extent = std::min(width() - 8, height() - 8);
    const int d = extent / 4;
    const int dots = 360 / step_;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(animated_ ? QPen(Qt::gray) : QPen(palette().dark().color()));
    painter.translate(width() / 2, height() / 2);
    const int turn = layoutDirection() == Qt::RightToLeft ? step_ : -step_;
    for (int i = 0; i < dots; ++i) {
        painter.rotate(turn);
        if (animated_) {
            // With nine dots the greys run from 255 down to 255 - 8 * 28 = 31. As segment_ grows,
            // the white dot falls on a lower i, so the light travels against the direction in
            // which the dots are laid.
            const int grey = std::max(0, 255 - ((i + segment_) % dots) * 28);
            painter.setBrush(QBrush(QColor(grey, grey, grey)));
        } else {
            painter.setBrush(palette().window());
        }
        const int top = -((d - 1) / 2);
        painter.drawEllipse(QRect(QPoint(d, top), QPoint(2 * d - 2, d - ((d - 1) / 2) - 2)));
    }
}

void ChaseWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        ++segment_;
        update();
        return;
    }
    QWidget::timerEvent(event);
}
