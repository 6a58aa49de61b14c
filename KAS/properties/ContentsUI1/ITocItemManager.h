#pragma once
// One entry of the model's table of contents: its level (0 top-level, 1 sub-entry), the page it opens, its
// icon and title identifiers, and the tree item the contents manager made for it (not owned).
#include <QString>

class QTreeWidgetItem;

class ITocItemManager {
public:
    // Releases the record's own texts; never the tree item.
    virtual ~ITocItemManager() = default;
    virtual int GetType() = 0;
    virtual int GetPageID() = 0;
    virtual QString GetIconID() = 0;
    virtual QString GetDescriptionID() = 0;
    virtual QTreeWidgetItem* GetTreeWidgetItem() = 0;
    virtual void SetType(int type) = 0;
    virtual void SetPageID(int pageID) = 0;
    virtual void SetIconID(const QString& id) = 0;
    virtual void SetDescriptionID(const QString& id) = 0;
    virtual void SetTreeWidgetItem(QTreeWidgetItem* item) = 0;
};
