#pragma once
// The base of the readers of behaviour messages and their parts. A deserializer holds no state; it reads
// from a bare-layout read context, and DeserializeFromStream loads a document of its own when no context is
// given.
#include "XmlReadContext.h"

#include <istream>
#include <memory>
#include <string>

namespace serialization {

template <typename T> class AbstractBasicDeserializer {
public:
    using ValueType = T;

    virtual ~AbstractBasicDeserializer() = default;

    // Reads the value named name: for "item" the context's current node itself, otherwise the first child
    // element of the current node with that exact name. The element found stays the current node. Null when
    // it is missing, its "type" or "version" differ, or a part of it does not read; nothing read is kept.
    virtual std::unique_ptr<T> Deserialize(const std::string& name, XmlReadContext& context) const = 0;

    // With a context: Deserialize on it (the stream is not read). Without one (null): loads the whole stream
    // into a bare context of its own, reads the value among the document's root elements and frees the
    // context; null when the stream does not parse.
    std::unique_ptr<T> DeserializeFromStream(const std::string& name, std::istream& in,
                                             XmlReadContext* context = nullptr) const {
        if (context != nullptr) {
            return Deserialize(name, *context);
        }
        auto own = std::make_unique<XmlReadContext>(XmlLayout::kBare);
        if (!own->Load(in)) {
            return nullptr;
        }
        return Deserialize(name, *own);
    }
};

} // namespace serialization
