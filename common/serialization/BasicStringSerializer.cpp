/*
 * Rejects a null string, then appends the text as a typed element to the context's tree; the
 * stream parameter is unnamed because nothing is written to it here.
 */
#include "BasicStringSerializer.h"

#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

#include <stdexcept>

namespace serialization {

void BasicStringSerializer::Serialize(const std::string* value, const std::string& name, std::ostream&,
                                      XmlWriteContext& context) const {
    if (value == nullptr) {
        throw std::invalid_argument("null string");
    }
    AppendTypedElement(context, name, kStringKind, value);
}

} // namespace serialization
