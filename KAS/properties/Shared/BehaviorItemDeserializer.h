#pragma once
// Reads a "BehaviorItem" "1.0" element: the String children "type" and "file" (both required, in any order)
// and the optional List "paramList" of Pair items. The pairs pass through a map keyed by the key, so the
// names come out in ascending byte order and a later duplicate key gives its value. A "paramList" that is
// missing or does not read as a list of pairs gives empty lists. Texts are taken one byte a character.
#include "IBehaviorItemManager.h"
#include "serialization/AbstractDeserializer.h"

#include <QStringList>

namespace serialization {

class BehaviorItemDeserializer : public AbstractDeserializer<IBehaviorItemManager> {
public:
    std::unique_ptr<IBehaviorItemManager> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

// Reads the List of Pair items named name under the context's current node into names and values (in
// ascending name order, the last of equal names giving the value); false, with both lists empty, when the
// list is missing or does not read.
bool ReadParamList(const std::string& name, XmlReadContext& context, QStringList& names, QStringList& values);

} // namespace serialization
