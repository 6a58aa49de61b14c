// Stand-ins for the contents and pages plug-ins (one source, built once with KYV_TEST_PAGES for the pages):
// each records the calls the host makes, process-wide, readable through the root object's Calls() after
// the host has deleted the root, and appended to the file KYV_TEST_VIEW_RECORD names. Parameters "FailInitialize" =
// "true" make Initialize fail.
#include "IPagesUIManager.h"
#include "IPagesUIManagerFactory.h"
#include "ITableOfContentUIManager.h"
#include "ITableOfContentUIManagerFactory.h"

#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// Guards gCalls and, in Record, the file write. The lock is not recursive, so nothing that holds
// it may call Record. Both variables have internal linkage, so the contents build and the pages
// build each keep a list of their own.
QMutex gLock;
QStringList gCalls;

// The lock is held until the file has been closed, so calls from several threads reach the list
// and the file in the same order and lines never mix within this plug-in. The file is reopened in
// append mode for each call, which leaves every line readable as soon as Record returns. If it
// cannot be opened, the call is still in gCalls.
void Record(const QString& call) {
    QMutexLocker hold(&gLock);
    gCalls.append(call);
    // In a program started by a test, the calls go to a file as well.
    const QString file = qEnvironmentVariable("KYV_TEST_VIEW_RECORD");
    if (!file.isEmpty()) {
        QFile out(file);
        if (out.open(QIODevice::Append)) {
            out.write((call + QLatin1Char('\n')).toUtf8());
        }
    }
}

// Stops at the shorter list: names A, B with the single value 1 give "A=1". Both pointers are
// dereferenced unchecked, so neither may be null.
QString Pairs(const QStringList* names, const QStringList* values) {
    QStringList pairs;
    for (int i = 0; i < names->size() && i < values->size(); ++i) {
        pairs.append(names->at(i) + QLatin1Char('=') + values->at(i));
    }
    return pairs.join(QLatin1Char(';'));
}

#ifdef KYV_TEST_PAGES
// Records a call before acting on it, so a failing Initialize still leaves its line. GetWidget and
// the destructor leave none.
class StandInPages : public IPagesUIManager {
public:
    explicit StandInPages(bool failInitialize) : fail_(failInitialize) {}
    // The manager owns the widget through a plain pointer, so a Qt parent that takes it in must
    // not destroy it before the manager goes.
    ~StandInPages() override { delete widget_; }
    void OnTranslateUI() override { Record(QStringLiteral("OnTranslateUI")); }
    void OnChangePage(int pageID) override { Record(QStringLiteral("OnChangePage %1").arg(pageID)); }
    void OnRefreshPage(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override {
        // Gives for example "OnRefreshPage true|Test|3|a,b" for the values a and b; an empty list
        // leaves nothing after the last bar.
        Record(QStringLiteral("OnRefreshPage %1|%2|%3|%4")
                   .arg(isRefreshAll ? "true" : "false", serviceType)
                   .arg(notificationType)
                   .arg(valuesList.join(QLatin1Char(','))));
    }
    void OnChangeMainUIState(bool state) override {
        Record(QStringLiteral("OnChangeMainUIState %1").arg(state ? "true" : "false"));
    }
    bool Initialize() override {
        Record(QStringLiteral("Initialize"));
        // A repeated Initialize keeps the widget already handed out. It is built even when fail_
        // makes the result false.
        if (widget_ == nullptr) {
            widget_ = new QStackedWidget();
            auto* page = new QLabel(QStringLiteral("Pages of the printer model"));
            page->setAlignment(Qt::AlignCenter);
            page->setStyleSheet(QStringLiteral("QLabel { background: #d8e4f0; color: #102040; }"));
            widget_->addWidget(page);
        }
        return !fail_;
    }
    bool LoadUIForModel(QString modelFilesPath) override {
        Record(QStringLiteral("LoadUIForModel ") + modelFilesPath);
        return true;
    }
    void ResetUI() override { Record(QStringLiteral("ResetUI")); }
    // Null until Initialize has run.
    QWidget* GetWidget() override { return widget_; }

private:
    bool fail_;
    QStackedWidget* widget_ = nullptr;
};

class StandInPagesFactory : public QObject, public IPagesUIManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kyvern.IPagesUIManagerFactory/1.0")
    Q_INTERFACES(IPagesUIManagerFactory)
public:
    IPagesUIManager* create(ITransversalServicesProvider*, QStringList* names, QStringList* values) override {
        Record(QStringLiteral("create ") + Pairs(names, values));
        const int index = names->indexOf(QStringLiteral("FailInitialize"));
        // A missing name gives index -1 and a name without a value gives an empty string, so both
        // mean success. Only the exact text "true" fails, not "True".
        return new StandInPages(index >= 0 && values->value(index) == QStringLiteral("true"));
    }
    // Returns a copy taken under the lock, which later calls do not change.
    Q_INVOKABLE QStringList Calls() const {
        QMutexLocker hold(&gLock);
        return gCalls;
    }
    // Empties the list only; lines already written to the file stay.
    Q_INVOKABLE void Clear() {
        QMutexLocker hold(&gLock);
        gCalls.clear();
    }
};
#else
// Follows the same recording and widget ownership rules as the pages manager, and its lines have
// the same wording, so a record file shared by both plug-ins does not tell which one wrote a line.
class StandInContents : public ITableOfContentUIManager {
public:
    explicit StandInContents(bool failInitialize) : fail_(failInitialize) {}
    ~StandInContents() override { delete widget_; }
    void OnTranslateUI() override { Record(QStringLiteral("OnTranslateUI")); }
    bool Initialize() override {
        Record(QStringLiteral("Initialize"));
        if (widget_ == nullptr) {
            widget_ = new QTreeWidget();
            widget_->setHeaderHidden(true);
            widget_->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Card settings")}));
            widget_->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Ribbon")}));
        }
        return !fail_;
    }
    bool LoadUIForModel(QString modelFilesPath) override {
        // The path is recorded as given and never opened, so any model loads.
        Record(QStringLiteral("LoadUIForModel ") + modelFilesPath);
        return true;
    }
    void ResetUI() override { Record(QStringLiteral("ResetUI")); }
    QWidget* GetWidget() override { return widget_; }
    void Choose(int pageID) { emit SignalChangePage(pageID); }

private:
    bool fail_;
    QTreeWidget* widget_ = nullptr;
};

StandInContents* gLastContents = nullptr;

class StandInContentsFactory : public QObject, public ITableOfContentUIManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kyvern.ITableOfContentUIManagerFactory/1.0")
    Q_INTERFACES(ITableOfContentUIManagerFactory)
public:
    ITableOfContentUIManager* create(ITransversalServicesProvider*, QStringList* names, QStringList* values) override {
        // Recorded before the manager exists, so this line precedes its Initialize.
        Record(QStringLiteral("create ") + Pairs(names, values));
        const int index = names->indexOf(QStringLiteral("FailInitialize"));
        gLastContents = new StandInContents(index >= 0 && values->value(index) == QStringLiteral("true"));
        return gLastContents;
    }
    Q_INVOKABLE QStringList Calls() const {
        QMutexLocker hold(&gLock);
        return gCalls;
    }
    Q_INVOKABLE void Clear() {
        QMutexLocker hold(&gLock);
        gCalls.clear();
    }
};
#endif

} // namespace

#include "TestViewPlugin.moc"
