#pragma once
// Reads a "List" element: one entry per "item" child, in document order, each read by the entries'
// deserializer with the entry made the current node.
#include "AbstractDeserializer.h"
#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

#include <list>
#include <memory>

namespace serialization {

template <typename ItemDeserializer, typename ItemType = typename ItemDeserializer::ValueType>
class ListDeserializer : public AbstractDeserializer<std::list<std::unique_ptr<ItemType>>> {
public:
    using List = std::list<std::unique_ptr<ItemType>>;

    ListDeserializer() = default;
    explicit ListDeserializer(ItemDeserializer item) : item_(std::move(item)) {}

    // The entries in order (an empty list when the element has no "item" child; other children are skipped),
    // or null when the element is missing, is not "List" "1.0", or any one entry does not read.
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
