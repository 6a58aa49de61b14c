#pragma once
// The wait dialog's busy indicator: a bright dot running around a ring of nine grey dots, one place every
// 100 ms while running.
#include <QWidget>

class ChaseWidget : public QWidget {
public:
    explicit ChaseWidget(QWidget* parent = nullptr);

    void SetRunning(bool running);
    bool IsRunning() const { return running_; }
    int Segment() const { return segment_; }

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
};
