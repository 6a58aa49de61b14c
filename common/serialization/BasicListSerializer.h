#pragma once
// Writes a "List" element with one "item" child per entry, in list order, each written by the entries'
// serializer with the list element as the current node. The list and its entries stay the caller's.
#include "AbstractBasicSerializer.h"
#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

#include <list>
#include <stdexcept>

namespace serialization {

template <typename ItemSerializer, typename ItemType = typename ItemSerializer::ValueType>
class BasicListSerializer : public AbstractBasicSerializer<std::list<std::unique_ptr<ItemType>>> {
public:
    using List = std::list<std::unique_ptr<ItemType>>;

    // Leaves the list element as the current node.
    void Serialize(const List* list, const std::string& name, std::ostream& out,
                   XmlWriteContext& context) const override {
        if (list == nullptr) {
            throw std::invalid_argument("null list");
        }
        XmlNode* element = AppendTypedElement(context, name, kListKind);
        for (const std::unique_ptr<ItemType>& entry : *list) {
            context.SetCurrentNode(element);
            item_.Serialize(entry.get(), kItemElement, out, context);
        }
        context.SetCurrentNode(element);
    }

private:
    ItemSerializer item_;
};

} // namespace serialization
