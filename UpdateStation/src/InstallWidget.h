#pragma once
// The install page: each time it is shown it runs the suite installer beside the program silently and shows
// the outcome: completed (0), completed with a restart to ask for (500), or not completed (another code,
// with a message box that ends the program); an installer that cannot be started is shown as an error.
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

signals:
    // The installer ended with this code (after the page shows it).
    void installerEnded(int exitCode);
    // The installer could not be started (the page shows it and the log says why).
    void installerFailed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ended(int exitCode);
    void askForRestart();

    QLabel* iconLabel_;
    QLabel* textLabel_;
    QMovie* loading_;
};

} // namespace updatestation
