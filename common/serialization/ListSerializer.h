#pragma once
// Writes a "List" element with one "item" child per entry, in list order, each written by the entries'
// serializer.
#include "AbstractSerializer.h"
#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

#include <list>
#include <memory>

namespace serialization {

template <typename ItemSerializer, typename ItemType = typename ItemSerializer::ValueType>
class ListSerializer : public AbstractSerializer<std::list<std::unique_ptr<ItemType>>> {
public:
    using List = std::list<std::unique_ptr<ItemType>>;

    ListSerializer() = default;
    explicit ListSerializer(ItemSerializer item) : item_(std::move(item)) {}

    // False when memory runs out or an entry is null.
    bool Serialize(const List& list, const std::string& name, XmlWriteContext& context) const override {
        try {
            XmlNode* element = AppendTypedElement(context, name, kListKind);
            ScopedCurrentNode scope(context, element);
            for (const auto& entry : list) {
                if (entry == nullptr || !item_.Serialize(*entry, kItemElement, context)) {
                    return false;
                }
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

private:
    ItemSerializer item_;
};

} // namespace serialization
