#pragma once
// The update page: one row per printer being handled (status icon and queue name) and the action button,
// created as "Next" and disabled. What the page checks and updates is the update flow's.
#include <QWidget>

class QGridLayout;
class QPushButton;

namespace updatestation {

class UpdateWidget : public QWidget {
    Q_OBJECT
public:
    explicit UpdateWidget(QWidget* parent = nullptr);
    QPushButton* actionButton() const { return actionButton_; }
    QGridLayout* grid() const { return grid_; }

signals:
    void next();

private:
    QGridLayout* grid_;
    QPushButton* actionButton_;
};

} // namespace updatestation
