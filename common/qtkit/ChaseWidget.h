#pragma once
// The wait dialog's busy indicator: a bright dot running around a ring of nine grey dots, one place every
// 100 ms while running. In a right-to-left layout the dots turn the other way; which layout direction counts
// (the application's or the widget's own) is the owner's choice. With a pixmap given and enabled at
// construction, the widget draws that picture instead of the dots.
#include <QPixmap>
#include <QWidget>

class ChaseWidget : public QWidget {
    Q_OBJECT
public:
    // Where the turning direction comes from.
    enum class Direction {
        Widget,      // the widget's layout direction (inherited from its window)
        Application, // the application's layout direction
    };

    explicit ChaseWidget(QWidget* parent = nullptr, const QPixmap& pixmap = QPixmap(), bool pixmapEnabled = false);

    void SetRunning(bool running);
    // The same as SetRunning.
    void setAnimated(bool animated) { SetRunning(animated); }
    bool IsRunning() const { return running_; }
    int Segment() const { return segment_; }

    void SetDirection(Direction direction);
    Direction GetDirection() const { return direction_; }

    QSize sizeHint() const override;

    // The grey level of dot index (0 to 8) at the given segment while running.
    static int GreyLevel(int index, int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int segment_ = 0;
    int tickPeriod_ = 100;
    int step_ = 40;
    int timerId_ = -1;
    bool running_ = false;
    Direction direction_ = Direction::Widget;
    QPixmap pixmap_;
    bool pixmapEnabled_;
};
