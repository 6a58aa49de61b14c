#pragma once
// The busy indicator: nine dots turning every 100 ms while animated (the other way in a right-to-left layout).
#include <QPixmap>
#include <QWidget>

class ChaseWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChaseWidget(QWidget* parent = nullptr, const QPixmap& pixmap = QPixmap(), bool pixmapEnabled = false);

    void setAnimated(bool animated);
    bool isAnimated() const { return animated_; }
    int step() const { return segment_; }
    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int segment_ = 0;
    int delay_ = 100;
    int step_ = 40;
    int timerId_ = -1;
    bool animated_ = false;
    QPixmap pixmap_;
    bool pixmapEnabled_;
};
