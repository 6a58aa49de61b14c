#pragma once
// The install page: the animated wait icon and the text of the installation's progress.
#include <QWidget>

class QLabel;
class QMovie;

namespace updatestation {

class InstallWidget : public QWidget {
    Q_OBJECT
public:
    explicit InstallWidget(QWidget* parent = nullptr);
    QLabel* iconLabel() const { return iconLabel_; }
    QLabel* textLabel() const { return textLabel_; }

private:
    QLabel* iconLabel_;
    QLabel* textLabel_;
    QMovie* loading_;
};

} // namespace updatestation
