#pragma once
// Writes a "Pair" element with its "key" and "value" children.
#include "AbstractSerializer.h"
#include "Pair.h"
#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

namespace serialization {

template <typename K, typename KeySerializer, typename V, typename ValueSerializer>
class PairSerializer : public AbstractSerializer<Pair<K, V>> {
public:
    PairSerializer() = default;
    PairSerializer(KeySerializer key, ValueSerializer value) : key_(std::move(key)), value_(std::move(value)) {}

    // False when memory runs out or a half is null.
    bool Serialize(const Pair<K, V>& pair, const std::string& name, XmlWriteContext& context) const override {
        if (pair.key == nullptr || pair.value == nullptr) {
            return false;
        }
        return SerializeKeyValue(*pair.key, *pair.value, name, context);
    }

    // The same element from a key and a value held elsewhere (a map entry, for instance).
    bool SerializeKeyValue(const K& key, const V& value, const std::string& name, XmlWriteContext& context) const {
        try {
            XmlNode* element = AppendTypedElement(context, name, kPairKind);
            ScopedCurrentNode scope(context, element);
            return key_.Serialize(key, kKeyElement, context) && value_.Serialize(value, kValueElement, context);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    KeySerializer key_;
    ValueSerializer value_;
};

} // namespace serialization
