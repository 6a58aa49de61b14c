#pragma once
// Reads a "List" element: one entry per child named "item", in document order (other children are
// ignored), each read by the entries' deserializer with the entry as the current node. The element rules
// are those of the generic list reader; only the document layout of DeserializeFromStream differs.
#include "AbstractBasicDeserializer.h"
#include "ListDeserializer.h"

#include <list>

namespace serialization {

template <typename ItemDeserializer, typename ItemType = typename ItemDeserializer::ValueType>
class BasicListDeserializer : public AbstractBasicDeserializer<std::list<std::unique_ptr<ItemType>>> {
public:
    using List = std::list<std::unique_ptr<ItemType>>;

    // An empty list for an element without items; null when the element is missing, is not "List" "1.0", or
    // any one entry does not read.
    std::unique_ptr<List> Deserialize(const std::string& name, XmlReadContext& context) const override {
        return ListDeserializer<ItemDeserializer, ItemType>().Deserialize(name, context);
    }
};

} // namespace serialization
