/*
 * Writes a setting's type as an XML element from the description texts it was built with, so that
 * reading it back splits the same texts again.
 */
#include "SettingTypeSerializer.h"

#include "Setting/SettingConstants.h"
#include "serialization/StringSerializer.h"
#include "serialization/TextConversion.h"
#include "serialization/XmlNodeHelpers.h"

namespace KyvSettingInternal {

bool SettingTypeSerializer::Serialize(const SettingType& type, const std::string& name,
                                      serialization::XmlWriteContext& context) const {
    try {
        serialization::XmlNode* element = serialization::AppendTypedElement(context, name, kSettingTypeKind);
        // The three texts go under the current node, which therefore has to be the new element
        // while they are written.
        serialization::ScopedCurrentNode scope(context, element);
        serialization::StringSerializer text;
        // The first text that fails ends the chain, and those after it are not written.
        return text.Serialize(type.GetCompatibilityDescription(), kSettingTypeCompatibility, context) &&
               text.Serialize(type.GetAllowedValuesDescription(), kSettingTypeValues, context) &&
               text.Serialize(serialization::FlagToText(type.IsEnabled()), kSettingTypeEnable, context);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace KyvSettingInternal
