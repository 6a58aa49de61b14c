#pragma once
// The base of every reader of the format: one virtual Deserialize per kind of value, composed by template
// arguments (a list of pairs of a string and a record is a ListDeserializer over a PairDeserializer over a
// StringDeserializer and the record's deserializer).
#include "XmlReadContext.h"

#include <istream>
#include <memory>
#include <string>

namespace serialization {

template <typename T> class AbstractDeserializer {
public:
    using ValueType = T;

    virtual ~AbstractDeserializer() = default;

    // Reads the value named name under the context's current node ("item": the current node itself) and
    // returns it, or null when the element is missing, has another "type" or "version", or any part of it
    // does not read; nothing read so far is kept. Moves the context's current node. Logs nothing.
    virtual std::unique_ptr<T> Deserialize(const std::string& name, XmlReadContext& context) const = 0;

    // With a context: Deserialize on it (the stream is not read). Without one (null): loads the whole stream
    // into a context of its own, reads the value named name under the root element and frees the context;
    // null when the stream does not load as a document.
    std::unique_ptr<T> DeserializeFromStream(XmlReadContext* context, const std::string& name, std::istream& in) const {
        if (context != nullptr) {
            return Deserialize(name, *context);
        }
        auto own = std::make_unique<XmlReadContext>();
        if (!own->Load(in)) {
            return nullptr;
        }
        return Deserialize(name, *own);
    }

    // The same with the arguments in the order the properties host passes them.
    std::unique_ptr<T> DeserializeFromStream(const std::string& name, std::istream& in,
                                             XmlReadContext* context = nullptr) const {
        return DeserializeFromStream(context, name, in);
    }
};

} // namespace serialization
