#pragma once
// The install page: each time it is shown it runs the suite installer beside the program silently and shows
// the outcome: completed (0), completed with a restart to ask for (500), or not completed (another code,
// with a message box that ends the program); an installer that cannot be started is shown as an error.
// Once the installer has ended, or could not start, the page says what the tool did (the printers whose
// firmware was updated or failed to be, the suite installed) and offers "Close".
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QMovie;

namespace updatestation {

class InstallWidget : public QWidget {
    Q_OBJECT
public:
    explicit InstallWidget(QWidget* parent = nullptr);
    QLabel* iconLabel() const { return iconLabel_; }
    QLabel* textLabel() const { return textLabel_; }
    // What the tool did, in words; empty while the installer runs.
    QLabel* summaryLabel() const { return summaryLabel_; }
    QPushButton* closeButton() const { return closeButton_; }
    // The printers of the update page whose update ended well, and those whose update failed.
    void setPrinterUpdates(const QStringList& updated, const QStringList& failed);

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
    // Shows what was done (the suite installed or not) and the button that ends the tool.
    void showSummary(bool suiteInstalled);

    QStringList updated_;
    QStringList failed_;
    QLabel* iconLabel_;
    QLabel* textLabel_;
    QLabel* summaryLabel_;
    QPushButton* closeButton_;
    QMovie* loading_;
};

} // namespace updatestation
