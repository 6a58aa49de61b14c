#pragma once
// Writes an ordered map as a "List" of "Pair" items, in the map's key order: the written form of the
// key/value maps that the map-file loaders and the configuration map read back.
#include "AbstractSerializer.h"
#include "PairSerializer.h"

#include <map>
#include <memory>

namespace serialization {

namespace detail {
template <typename V> const V* MappedValue(const V& value) {
    return &value;
}
template <typename V> const V* MappedValue(const std::unique_ptr<V>& value) {
    return value.get();
}
} // namespace detail

// Map is a std::map from K to V or to std::unique_ptr<V>.
template <typename K, typename KeySerializer, typename V, typename ValueSerializer, typename Map>
class MapSerializer : public AbstractSerializer<Map> {
public:
    // False when memory runs out or a mapped pointer is null.
    bool Serialize(const Map& map, const std::string& name, XmlWriteContext& context) const override {
        try {
            XmlNode* element = AppendTypedElement(context, name, kListKind);
            ScopedCurrentNode scope(context, element);
            for (const auto& entry : map) {
                const V* value = detail::MappedValue(entry.second);
                if (value == nullptr || !pair_.SerializeKeyValue(entry.first, *value, kItemElement, context)) {
                    return false;
                }
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

private:
    PairSerializer<K, KeySerializer, V, ValueSerializer> pair_;
};

} // namespace serialization
