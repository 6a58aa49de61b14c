/*
 * Builds a setting's type from its XML element, looking up the three texts one after another and
 * giving up with null as soon as one does not read.
 */
#include "SettingTypeDeserializer.h"

#include "Setting/SettingConstants.h"
#include "serialization/StringDeserializer.h"
#include "serialization/TextConversion.h"
#include "serialization/XmlNodeHelpers.h"

namespace KyvSettingInternal {

std::unique_ptr<SettingType> SettingTypeDeserializer::Deserialize(const std::string& name,
                                                                  serialization::XmlReadContext& context) const {
    serialization::XmlNode* element = serialization::LocateTypedElement(context, name, kSettingTypeKind);
    if (element == nullptr) {
        return nullptr;
    }
    serialization::StringDeserializer text;
    std::unique_ptr<std::string> compatibility = text.Deserialize(kSettingTypeCompatibility, context);
    if (compatibility == nullptr) {
        return nullptr;
    }
    // The three texts are children of the same element, so the search returns to it before each
    // further name.
    context.SetCurrentNode(element);
    std::unique_ptr<std::string> values = text.Deserialize(kSettingTypeValues, context);
    if (values == nullptr) {
        return nullptr;
    }
    context.SetCurrentNode(element);
    std::unique_ptr<std::string> enable = text.Deserialize(kSettingTypeEnable, context);
    if (enable == nullptr) {
        return nullptr;
    }
    // The constructor parses the descriptions and logs a malformed one instead of failing, so bad
    // wording in them does not lead to null here.
    return std::make_unique<SettingType>(*compatibility, *values, serialization::TextToFlag(*enable));
}

} // namespace KyvSettingInternal
