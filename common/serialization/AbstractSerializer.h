#pragma once
// The base of every writer of the format: one virtual Serialize per kind of value, composed by template
// arguments like the deserializers.
#include "XmlWriteContext.h"

#include <memory>
#include <new>
#include <ostream>
#include <string>

namespace serialization {

template <typename T> class AbstractSerializer {
public:
    using ValueType = T;

    virtual ~AbstractSerializer() = default;

    // Appends the typed element of value, named name, under the context's current node; the current node is
    // the same afterwards. False when memory runs out (the element may then be partly written).
    virtual bool Serialize(const T& value, const std::string& name, XmlWriteContext& context) const = 0;

    // Writes a whole document holding value under the root "Data" to the stream. False when the document
    // cannot be built or the stream fails.
    bool SerializeToStream(const T& value, const std::string& name, std::ostream& out) const {
        auto context = std::make_unique<XmlWriteContext>();
        if (!context->Open(out)) {
            return false;
        }
        try {
            if (!Serialize(value, name, *context)) {
                return false;
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return context->Flush();
    }
};

} // namespace serialization
