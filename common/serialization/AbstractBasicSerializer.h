#pragma once
// The base of the writers of behaviour messages and their parts. A serializer holds no state; it appends the
// element of a value to a bare-layout write context, and SerializeToStream prints a document of its own when
// no context is given.
#include "XmlWriteContext.h"

#include <exception>
#include <memory>
#include <ostream>
#include <string>

namespace serialization {

template <typename T> class AbstractBasicSerializer {
public:
    using ValueType = T;

    virtual ~AbstractBasicSerializer() = default;

    // Appends the element of value, named name, as the last child of the context's current node; nothing is
    // printed and the current node may move. Throws std::bad_alloc when memory runs out and
    // std::invalid_argument for a null value.
    virtual void Serialize(const T* value, const std::string& name, std::ostream& out,
                           XmlWriteContext& context) const = 0;

    // With a context: Serialize on it. Without one (null): opens a bare context of its own on the stream,
    // serializes, prints the document to the stream and frees the context, also when serializing failed.
    // False when the context does not open or Serialize throws; nothing escapes.
    bool SerializeToStream(const T* value, const std::string& name, std::ostream& out,
                           XmlWriteContext* context = nullptr) const {
        if (context != nullptr) {
            return SerializeCaught(value, name, out, *context);
        }
        auto own = std::make_unique<XmlWriteContext>(XmlLayout::kBare);
        if (!own->Open(out)) {
            return false;
        }
        bool written = SerializeCaught(value, name, out, *own);
        bool flushed = own->Flush();
        return written && flushed;
    }

private:
    bool SerializeCaught(const T* value, const std::string& name, std::ostream& out, XmlWriteContext& context) const {
        try {
            Serialize(value, name, out, context);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
};

} // namespace serialization
