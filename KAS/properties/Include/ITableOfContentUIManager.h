#pragma once
// The table-of-contents manager of the contents plug-in: a tree of the model's pages. Used and deleted on
// the GUI thread; SignalChangePage is emitted there with the page of the entry that becomes current.
#include <QObject>
#include <QString>

class QWidget;

class ITableOfContentUIManager : public QObject {
    Q_OBJECT

public:
    ITableOfContentUIManager() : QObject(nullptr) {}
    ~ITableOfContentUIManager() override = default;

signals:
    void SignalChangePage(int pageID);

public slots:
    // Reads its texts again.
    virtual void OnTranslateUI() = 0;

public:
    virtual bool Initialize() = 0;
    // Fills the tree for the printer model whose description folder is given.
    virtual bool LoadUIForModel(QString modelFilesPath) = 0;
    // Empties the tree.
    virtual void ResetUI() = 0;
    // The tree widget, which the host puts into its contents area.
    virtual QWidget* GetWidget() = 0;
};
