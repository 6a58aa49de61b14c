#pragma once
// Reads a "List" element: one entry per child named "item", in document order (other children are
// ignored), each read by the entries' deserializer with the entry as the current node.
#include "AbstractBasicDeserializer.h"
#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

#include <list>

namespace serialization {

template <typename ItemDeserializer, typename ItemType = typename ItemDeserializer::ValueType>
class BasicListDeserializer : public AbstractBasicDeserializer<std::list<std::unique_ptr<ItemType>>> {
public:
    using List = std::list<std::unique_ptr<ItemType>>;

    // An empty list for an element without items; null when the element is missing, is not "List" "1.0", or
    // any one entry does not read.
    std::unique_ptr<List> Deserialize(const std::string& name, XmlReadContext& context) const override {
        XmlNode* element = LocateTypedElement(context, name, kListKind);
        if (element == nullptr) {
            return nullptr;
        }
        auto list = std::make_unique<List>();
        for (XmlNode* entry = FindChildElement(element, kItemElement); entry != nullptr;
             entry = FindNextSiblingElement(entry, kItemElement)) {
            context.SetCurrentNode(entry);
            std::unique_ptr<ItemType> value = item_.Deserialize(kItemElement, context);
            if (value == nullptr) {
                return nullptr;
            }
            list->push_back(std::move(value));
        }
        return list;
    }

private:
    ItemDeserializer item_;
};

} // namespace serialization
