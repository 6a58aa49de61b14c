#pragma once
// The first page: the picture of a printer, the request to switch it on, and "Next".
#include <QWidget>

class QPushButton;

namespace updatestation {

class HomeWidget : public QWidget {
    Q_OBJECT
public:
    explicit HomeWidget(QWidget* parent = nullptr);
    QPushButton* nextButton() const { return nextButton_; }

signals:
    void next();

private:
    QPushButton* nextButton_;
};

} // namespace updatestation
