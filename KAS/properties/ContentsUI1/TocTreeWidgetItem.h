#pragma once
// A tree item of the contents tree (the tree deletes the items it holds).
#include <QTreeWidgetItem>

class TocTreeWidgetItem : public QTreeWidgetItem {
public:
    TocTreeWidgetItem() = default;
    ~TocTreeWidgetItem() override = default;
};
