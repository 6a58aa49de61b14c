#pragma once
// The update page: one row per printer of a supported model (status icon and queue name), the firmware
// checks run in parallel, the updates one at a time in name order, and the action button: "Close" when the
// suite is current, else "Next" to the install page; enabled once every printer is done. A queue whose
// driver names only the brand is listed without its model and gets a row too: its check asks the printer,
// which shows "Offline" when it does not answer, and a printer of another model leaves the page.
//
// Closing: while a firmware image is being downloaded into a printer the page keeps the window open and says
// why, then lets it close once the download has ended; the waits around the downloads do not hold it.
#include "FirmwareModel.h"
#include "UpdateFlow.h"

#include <QFutureWatcher>
#include <QMap>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QMovie;
class QPushButton;

namespace updatestation {

class UpdateWidget : public QWidget {
    Q_OBJECT
public:
    explicit UpdateWidget(QWidget* parent = nullptr);
    ~UpdateWidget() override;

    QPushButton* actionButton() const { return actionButton_; }
    QGridLayout* grid() const { return grid_; }
    // The printer's status icon, or null.
    QLabel* statusIcon(const QString& name) const { return statusIcons_.value(name); }
    // The image the icon shows now: "greyPoint" (checking), "offline", "greenTick", "yellowWarning", "redCross"
    // or "loading". The icon's accessible description says the same in words.
    QString iconName(const QString& name) const { return iconNames_.value(name); }
    int printerCount() const { return printerCount_; }
    int doneCount() const { return doneCount_; }
    // Whether a listing, check or update task is still running on the pool.
    bool tasksRunning() const;
    // The window asks to close: true when it may (no download runs, and none starts any more); false while a
    // download runs: the page then shows why and emits closeAllowed once the download has ended.
    bool requestClose();
    // The text that says why the window stays, or null.
    QLabel* closeNote() const { return closeNote_; }
    // The printers whose update ended, in the order they ended: updated, and those whose update failed.
    QStringList updatedPrinters() const { return updated_; }
    QStringList failedPrinters() const { return failed_; }

signals:
    void next();
    // The download that held a close has ended: the window may close now.
    void closeAllowed();
    // A printer's icon changed (for observers of the page).
    void iconChanged(const QString& name, const QString& icon);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void devicesFound();
    void checkEnded(QFutureWatcher<FirmwareModel>* watcher);
    void startNextUpdate();
    void updateEnded(const QString& name);
    void setIcon(const QString& name, const QString& icon);
    // Takes the printer's row off the page: it is not one the tool updates.
    void removeRow(const QString& name);
    void countDone();
    void downloadEnded();

    QMap<QString, QFutureWatcher<FirmwareModel>*> checkWatchers_;
    QMap<QString, QLabel*> statusIcons_;
    QMap<QString, QLabel*> nameLabels_;
    QMap<QString, QString> iconNames_;
    PendingUpdates pendingUpdates_;
    DownloadGuard downloads_;
    QGridLayout* grid_;
    QLabel* closeNote_;
    QPushButton* actionButton_;
    QMovie* loading_;
    struct Listed {
        QString name;
        int model;
        int brand;
    };
    std::vector<Listed> devices_;
    QStringList updated_;
    QStringList failed_;
    QFutureWatcher<int> enumerationWatcher_;
    QFutureWatcher<int> updateWatcher_;
    QMetaObject::Connection updateConnection_;
    bool updating_ = false;
    bool shown_ = false;
    bool closeAsked_ = false;
    int printerCount_ = 0;
    int doneCount_ = 0;
};

} // namespace updatestation
