/*
 * Appends one typed element holding the text to the document being built, and turns an allocation
 * failure into a false result.
 */
#include "StringSerializer.h"

#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

namespace serialization {

bool StringSerializer::Serialize(const std::string& value, const std::string& name, XmlWriteContext& context) const {
    try {
        AppendTypedElement(context, name, kStringKind, &value);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace serialization
