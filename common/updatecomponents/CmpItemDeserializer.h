#pragma once
// Reads one entry of the component list: an element of "type" "CmpItem", "version" "1.0" with the seven
// "String" fields "type", "target", "criticity", "sha1", "version", "file" and "changelog", in any order
// (other children are ignored).
#include "updatecomponents/ICmpItemManager.h"

#include "serialization/AbstractDeserializer.h"
#include "serialization/ListDeserializer.h"

namespace serialization {

class CmpItemDeserializer : public AbstractDeserializer<quillon::ICmpItemManager> {
public:
    // The entry, or null when the element is missing, is not "CmpItem" "1.0", or one of the seven fields is
    // missing or not "String" "1.0". Field names are compared byte for byte. Moves the current node.
    std::unique_ptr<quillon::ICmpItemManager> Deserialize(const std::string& name,
                                                          XmlReadContext& context) const override;
};

// The reader of the whole list "CmpItemList" ("type" "List", "version" "1.0"): one entry per "item" child.
using CmpItemListDeserializer = ListDeserializer<CmpItemDeserializer, quillon::ICmpItemManager>;

} // namespace serialization
