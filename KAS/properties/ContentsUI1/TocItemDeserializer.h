#pragma once
// Readers of the contents list of a model description: "TocItemList" (List) of "TocItem" entries with the
// String fields "type", "pageID", "iconID" and "descriptionID" in any order. One entry that does not read
// discards the whole list.
#include "ITocItemManager.h"
#include "serialization/AbstractDeserializer.h"
#include "serialization/ListDeserializer.h"

#include <QList>

namespace serialization {

class TocItemDeserializer : public AbstractDeserializer<ITocItemManager> {
public:
    std::unique_ptr<ITocItemManager> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

using TocItemListDeserializer = ListDeserializer<TocItemDeserializer, ITocItemManager>;

} // namespace serialization

// Appends the entries of the list named listName in the file at path to items (the caller owns them); false,
// with items unchanged, when the file does not open or parse or the list does not read.
bool ReadTocItemList(const QString& listName, QList<ITocItemManager*>& items, const QString& path);
