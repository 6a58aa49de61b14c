#pragma once
// The tool's window: a fixed-size dialog without context help, its three pages in a stacked layout (0 home,
// 1 update, 2 install), walked forward once. A close waits for the end of a firmware download under way
// (the update page says so) and then closes the window.
#include <QWidget>

class QStackedLayout;

namespace updatestation {

class HomeWidget;
class InstallWidget;
class UpdateWidget;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QStackedLayout* pages() const { return pages_; }
    HomeWidget* home() const { return home_; }
    UpdateWidget* update() const { return update_; }
    InstallWidget* install() const { return install_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QStackedLayout* pages_;
    HomeWidget* home_;
    UpdateWidget* update_;
    InstallWidget* install_;
};

} // namespace updatestation
