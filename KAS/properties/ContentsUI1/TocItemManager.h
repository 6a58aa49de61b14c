/*
 * Holds one contents entry as a plain mutable record behind the ITocItemManager interface, and
 * hands it out through two factory overloads as a unique_ptr to that interface. The tree item is a
 * bare pointer that the record neither creates nor deletes, so its owner must keep it alive as
 * long as it is used through the record.
 */
#pragma once
#include "ITocItemManager.h"

#include <memory>

class TocItemManager : public ITocItemManager {
public:
    TocItemManager() = default;
    TocItemManager(int type, int pageID, const QString& iconID, const QString& descriptionID, QTreeWidgetItem* item)
        : type_(type), pageID_(pageID), iconID_(iconID), descriptionID_(descriptionID), item_(item) {}

    int GetType() override { return type_; }
    int GetPageID() override { return pageID_; }
    QString GetIconID() override { return iconID_; }
    QString GetDescriptionID() override { return descriptionID_; }
    QTreeWidgetItem* GetTreeWidgetItem() override { return item_; }
    void SetType(int type) override { type_ = type; }
    void SetPageID(int pageID) override { pageID_ = pageID; }
    void SetIconID(const QString& id) override { iconID_ = id; }
    void SetDescriptionID(const QString& id) override { descriptionID_ = id; }
    void SetTreeWidgetItem(QTreeWidgetItem* item) override { item_ = item; }

private:
    int type_ = 0;
    // Differs from the 0 that TocItemDeserializer stores for a page text that is not a number.
    int pageID_ = -1;
    QString iconID_ = QStringLiteral("0");
    QString descriptionID_ = QStringLiteral("0");
    QTreeWidgetItem* item_ = nullptr;
};

// An empty record (type 0, page -1, identifiers "0"), or one of the five values.
inline std::unique_ptr<ITocItemManager> FactoryTocItemManager() {
    return std::make_unique<TocItemManager>();
}
// TocItemDeserializer passes null for item; a tree item can be attached later with
// SetTreeWidgetItem.
inline std::unique_ptr<ITocItemManager> FactoryTocItemManager(int type, int pageID, const QString& iconID,
                                                              const QString& descriptionID, QTreeWidgetItem* item) {
    return std::make_unique<TocItemManager>(type, pageID, iconID, descriptionID, item);
}
