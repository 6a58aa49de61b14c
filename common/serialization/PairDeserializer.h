#pragma once
// Reads a "Pair" element: its "key" child with the key deserializer, then its "value" child with the value
// deserializer, each with the pair element as the current node.
#include "AbstractDeserializer.h"
#include "Pair.h"
#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

namespace serialization {

template <typename K, typename KeyDeserializer, typename V, typename ValueDeserializer>
class PairDeserializer : public AbstractDeserializer<Pair<K, V>> {
public:
    PairDeserializer() = default;
    PairDeserializer(KeyDeserializer key, ValueDeserializer value) : key_(std::move(key)), value_(std::move(value)) {}

    // Both halves, or null when the element is missing, is not "Pair" "1.0", or either half does not read.
    std::unique_ptr<Pair<K, V>> Deserialize(const std::string& name, XmlReadContext& context) const override {
        XmlNode* element = LocateTypedElement(context, name, kPairKind);
        if (element == nullptr) {
            return nullptr;
        }
        auto pair = std::make_unique<Pair<K, V>>();
        pair->key = key_.Deserialize(kKeyElement, context);
        if (pair->key == nullptr) {
            return nullptr;
        }
        context.SetCurrentNode(element);
        pair->value = value_.Deserialize(kValueElement, context);
        if (pair->value == nullptr) {
            return nullptr;
        }
        return pair;
    }

private:
    KeyDeserializer key_;
    ValueDeserializer value_;
};

} // namespace serialization
