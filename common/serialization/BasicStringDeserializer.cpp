/*
 * Turns a typed string element into an owned copy of its text, keeping null for an unreadable
 * element apart from an empty string for an empty one.
 */
#include "BasicStringDeserializer.h"

#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

namespace serialization {

std::unique_ptr<std::string> BasicStringDeserializer::Deserialize(const std::string& name,
                                                                  XmlReadContext& context) const {
    XmlNode* element = LocateTypedElement(context, name, kStringKind);
    if (element == nullptr) {
        return nullptr;
    }
    return std::make_unique<std::string>(ElementText(element));
}

} // namespace serialization
