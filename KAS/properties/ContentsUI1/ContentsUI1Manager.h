#pragma once
// The contents manager: the model's table of contents as a tree of at most two levels (type 0 entries at the
// top, type 1 entries under the nearest type 0 above them; other entries stay out of the tree). The entry
// that becomes current sends its page number through SignalChangePage, synchronously; a load makes the first
// entry current. GUI thread only.
#include "ITableOfContentUIManager.h"

#include <QList>
#include <QStringList>

class ITocItemManager;
class ITransversalServicesProvider;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

class ContentsUI1Manager : public ITableOfContentUIManager {
    Q_OBJECT

public:
    // Reads "DefaultTextColor" (exact case); builds nothing.
    ContentsUI1Manager(ITransversalServicesProvider* context, const QStringList& paramNames,
                       const QStringList& paramValues);
    ~ContentsUI1Manager() override;
    ContentsUI1Manager(const ContentsUI1Manager&) = delete;
    ContentsUI1Manager& operator=(const ContentsUI1Manager&) = delete;

public slots:
    void OnTranslateUI() override;

public:
    bool Initialize() override;
    // False before Initialize; otherwise true, with an empty tree when the description holds no readable
    // "TocItemList".
    bool LoadUIForModel(QString modelFilesPath) override;
    void ResetUI() override;
    QWidget* GetWidget() override;

private slots:
    void OnTocTreeWidgetCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void OnTocTreeWidgetItemClicked(QTreeWidgetItem* item, int column);

private:
    void ResetModel();
    void Log(const char16_t* level, const char16_t* format, const char16_t* method);

    int state_ = 0;
    ITransversalServicesProvider* context_;
    QString defaultTextColor_;
    QWidget* container_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QList<ITocItemManager*> items_;
    bool modelLoaded_ = false;
    // Tree items of entries left out of the tree: the tree does not delete them.
    QList<QTreeWidgetItem*> strayItems_;
};
