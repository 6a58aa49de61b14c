/*
 * Lists the printers when the page is first shown, checks them in parallel on the thread pool and
 * updates the outdated ones one after another. Control passes from showEvent to devicesFound, then
 * to checkEnded for each check, and through startNextUpdate and updateEnded for the updates. The
 * tasks share only pendingUpdates_ and downloads_ with the page, both locked; devices_ is handed
 * over when the listing finishes. Widgets, counters and flags belong to the GUI thread, where the
 * watchers deliver their signals.
 */
#include "UpdateWidget.h"

#include "c-api/kyvern.h"

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace updatestation {

namespace {

QPixmap icon16(const QString& name) {
    return QPixmap(":/images/" + name + ".png").scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// What an icon tells, for those who read the page without seeing it.
QString stateText(const QString& icon) {
    if (icon == "greyPoint") {
        return UpdateWidget::tr("Checking");
    }
    if (icon == "offline") {
        return UpdateWidget::tr("Offline");
    }
    if (icon == "greenTick") {
        return UpdateWidget::tr("Up to date");
    }
    if (icon == "yellowWarning") {
        return UpdateWidget::tr("Update available");
    }
    if (icon == "loading") {
        return UpdateWidget::tr("Updating");
    }
    // Reached for "redCross", but also for any name not listed above, so a new icon needs a case
    // of its own.
    return UpdateWidget::tr("Update failed");
}

} // namespace

UpdateWidget::UpdateWidget(QWidget* parent) : QWidget(parent) {
    qDebug() << "Loading update UI";
    auto* layout = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    grid_->setAlignment(Qt::AlignLeft);
    layout->addLayout(grid_);
    closeNote_ = new QLabel(tr("A firmware download to the printer is under way. The window will close when it has "
                               "ended, so that the printer is not left with an incomplete firmware."),
                            this);
    closeNote_->setObjectName("closeNote");
    closeNote_->setWordWrap(true);
    closeNote_->hide();
    layout->addWidget(closeNote_);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    actionButton_ = new QPushButton(tr("Next"), this);
    actionButton_->setEnabled(false);
    row->addWidget(actionButton_);
    layout->addLayout(row);
    loading_ = new QMovie(":/images/loading.gif", QByteArray(), this);
    loading_->setScaledSize(QSize(16, 16));

    // Decided once, when the page is built: the button's text and its action are fixed together
    // here and do not follow a later change of the installed suite.
    if (suiteIsCurrent()) {
        qInfo() << "Printer suite up to date";
        actionButton_->setText(tr("Close"));
        connect(actionButton_, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    } else {
        qInfo() << "Printer suite update available";
        connect(actionButton_, &QPushButton::clicked, this, &UpdateWidget::next);
    }
    // Connected before showEvent sets the future, so that the end of a short listing is not
    // missed.
    connect(&enumerationWatcher_, &QFutureWatcher<int>::finished, this, &UpdateWidget::devicesFound);
    // From the update's pool thread: the page hears of it on its own thread.
    downloads_.onEnded([this] {
        // With the page as context, a queued call still waiting when the page is destroyed is
        // dropped instead of running on a dead object.
        QMetaObject::invokeMethod(
            this, [this] { downloadEnded(); }, Qt::QueuedConnection);
    });
}

UpdateWidget::~UpdateWidget() {
    // The tasks use this page's members, so each must end before those go. An update can hold this
    // up for minutes; main leaves through std::_Exit when tasks still run, and so does not come
    // here.
    enumerationWatcher_.waitForFinished();
    for (auto* watcher : checkWatchers_) {
        watcher->waitForFinished();
    }
    updateWatcher_.waitForFinished();
}

bool UpdateWidget::tasksRunning() const {
    if (enumerationWatcher_.isRunning() || updateWatcher_.isRunning()) {
        return true;
    }
    for (const auto* watcher : checkWatchers_) {
        if (watcher->isRunning()) {
            return true;
        }
    }
    return false;
}

bool UpdateWidget::requestClose() {
    // When this succeeds the guard refuses later downloads, so an update still running fails at
    // its next image. When it does not, closeAsked_ stays set and downloadEnded tells the window
    // to ask again.
    if (downloads_.close()) {
        return true;
    }
    if (!closeAsked_) {
        qInfo() << "Close asked during a firmware download: the window closes once it has ended";
    }
    closeAsked_ = true;
    closeNote_->show();
    return false;
}

void UpdateWidget::downloadEnded() {
    if (closeAsked_) {
        emit closeAllowed();
    }
}

void UpdateWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page can be shown more than once, for instance after being hidden; only the first time
    // starts the listing.
    if (shown_) {
        return;
    }
    shown_ = true;
    enumerationWatcher_.setFuture(QtConcurrent::run([this] {
        kyvern_device_record* records = nullptr;
        const int count = kyvern_get_devices(&records, 0);
        for (int i = 0; i < count; ++i) {
            // Filled on a pool thread without a lock. That holds because the GUI thread reads
            // devices_ only in devicesFound, after this task has finished. The names are copied,
            // as the records are freed below.
            devices_.push_back(
                {QString::fromStdU16String(std::u16string(reinterpret_cast<const char16_t*>(records[i].name))),
                 records[i].model, records[i].brand});
        }
        kyvern_free_devices(records);
        return count;
    }));
}

void UpdateWidget::devicesFound() {
    for (size_t i = 0; i < devices_.size(); ++i) {
        const QString name = devices_[i].name;
        // Model 0 of a brand: the queue's driver names only the brand, and the check asks the printer.
        const bool modelToAsk = devices_[i].model == 0 && devices_[i].brand != 0;
        if (!modelToAsk && !isSupported(devices_[i].model)) {
            continue;
        }
        // The total is complete before any check is counted: the finished signals arrive through
        // the event loop, which cannot run until this loop has returned.
        ++printerCount_;
        qInfo() << name << "Start detection";
        auto* watcher = new QFutureWatcher<FirmwareModel>(this);
        connect(watcher, &QFutureWatcher<FirmwareModel>::finished, this, [this, watcher] { checkEnded(watcher); });
        // The queue name is the key for the watcher, the icon, the label and the pending update
        // alike, so it must be unique in the listing.
        checkWatchers_.insert(name, watcher);
        auto* icon = new QLabel(this);
        icon->setObjectName("statusIcon");
        auto* label = new QLabel(name, this);
        grid_->addWidget(icon, static_cast<int>(i), 0);
        grid_->addWidget(label, static_cast<int>(i), 1);
        statusIcons_.insert(name, icon);
        nameLabels_.insert(name, label);
        setIcon(name, "greyPoint");
        watcher->setFuture(QtConcurrent::run([this, name] { return checkFirmware(name, &pendingUpdates_); }));
    }
    devices_.clear();
    // Without a row no check will end and enable the button, so it is done here.
    if (printerCount_ == 0) {
        actionButton_->setEnabled(true);
    }
}

void UpdateWidget::setIcon(const QString& name, const QString& icon) {
    // A printer whose row was removed has no label any more, and the call is ignored.
    QLabel* label = statusIcons_.value(name);
    if (label == nullptr) {
        return;
    }
    if (icon == "loading") {
        // One movie serves all rows, since only one update runs at a time. Setting a pixmap later
        // replaces it on the label.
        label->setMovie(loading_);
        loading_->start();
    } else {
        label->setPixmap(icon16(icon));
    }
    label->setAccessibleName(name);
    label->setAccessibleDescription(stateText(icon));
    iconNames_.insert(name, icon);
    emit iconChanged(name, icon);
}

void UpdateWidget::removeRow(const QString& name) {
    // take() removes the map entry before the label is deleted, so no dangling pointer stays
    // behind, and a deleted widget leaves the layout by itself.
    delete statusIcons_.take(name);
    delete nameLabels_.take(name);
    iconNames_.remove(name);
    --printerCount_;
    // Lowering the total can complete the page: with four rows and three done, removing the fourth
    // gives 3 == 3, and no later check would enable the button.
    if (doneCount_ == printerCount_) {
        actionButton_->setEnabled(true);
    }
}

void UpdateWidget::countDone() {
    ++doneCount_;
    if (doneCount_ == printerCount_) {
        actionButton_->setEnabled(true);
    }
}

void UpdateWidget::checkEnded(QFutureWatcher<FirmwareModel>* watcher) {
    const QString name = checkWatchers_.key(watcher);
    const FirmwareModel model = watcher->result();
    if (model.status == FirmwareModel::UpToDate) {
        qInfo() << name << "Up to date";
        setIcon(name, "greenTick");
        countDone();
    } else if (model.status == FirmwareModel::Offline) {
        qInfo() << name << "Offline";
        setIcon(name, "offline");
        countDone();
    } else if (model.status == FirmwareModel::OtherModel) {
        qInfo() << name << "Left out: not a supported model";
        removeRow(name);
    } else {
        // Not counted as done yet; updateEnded counts this printer when its update has ended.
        qInfo() << name << "Update available";
        setIcon(name, "yellowWarning");
    }
    startNextUpdate();
}

void UpdateWidget::startNextUpdate() {
    QString name;
    int status = 0;
    {
        QMutexLocker locker(&pendingUpdates_.lock);
        // Tried after every check, so it often finds an update running or nothing waiting.
        // updating_ is needed because the running printer's name stays in entries until its task
        // removes it.
        if (updating_ || pendingUpdates_.entries.isEmpty()) {
            return;
        }
        // QMap keeps its keys sorted, so of the printers waiting now the first by name is taken:
        // "M First" before "Z Second".
        name = pendingUpdates_.entries.firstKey();
        status = pendingUpdates_.entries.first();
    }
    updating_ = true;
    // The watcher is reused for each update. The previous connection captured the previous
    // printer's name and would report this result under it.
    disconnect(updateConnection_);
    updateConnection_ =
        connect(&updateWatcher_, &QFutureWatcher<int>::finished, this, [this, name] { updateEnded(name); });
    updateWatcher_.setFuture(QtConcurrent::run(
        [this, name, status] { return updateFirmware(name, status, &pendingUpdates_, &downloads_); }));
    setIcon(name, "loading");
}

void UpdateWidget::updateEnded(const QString& name) {
    disconnect(updateConnection_);
    const int result = updateWatcher_.result();
    // Cleared before startNextUpdate is called below, which would otherwise return at once and
    // leave the remaining printers waiting.
    updating_ = false;
    setIcon(name, result != 0 ? "redCross" : "greenTick");
    (result != 0 ? failed_ : updated_) << name;
    ++doneCount_;
    bool empty = false;
    {
        // Locked because checks still running may insert from their pool threads. The printer just
        // updated is already out, removed by its own task.
        QMutexLocker locker(&pendingUpdates_.lock);
        empty = pendingUpdates_.entries.isEmpty();
    }
    if (!empty) {
        startNextUpdate();
    } else {
        actionButton_->setEnabled(true);
    }
}

} // namespace updatestation
