#pragma once
// Readers of the page list of a model description: "PageUIItemList" (List) of "PageUIItem" pages, each with
// its "sheetUIItemList" of "SheetUIItem" sheets, each with its "behaviorItemList" of "BehaviorItem"s. Texts
// are taken one byte a character; numbers are decimal (0 when no number); flags are true only for "true".
// One element that does not read discards the list that holds it, and so the whole page list. A missing
// "paramList", "sheetUIItemList" or "behaviorItemList" reads as empty.
#include "IPageUIItemManager.h"
#include "serialization/AbstractDeserializer.h"

#include <QList>

namespace serialization {

class SheetUIItemDeserializer : public AbstractDeserializer<ISheetUIItemManager> {
public:
    std::unique_ptr<ISheetUIItemManager> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

class PageUIItemDeserializer : public AbstractDeserializer<IPageUIItemManager> {
public:
    std::unique_ptr<IPageUIItemManager> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

} // namespace serialization

// Reads the page list named listName from the file at path and appends its pages, in file order, to pages
// (the caller owns them). False, with pages unchanged, when the file does not open or parse or the list does
// not read; fault, when given, then says in a few words what is wrong with the file.
bool ReadPageUIItemList(const QString& listName, QList<IPageUIItemManager*>& pages, const QString& path,
                        QString* fault = nullptr);
