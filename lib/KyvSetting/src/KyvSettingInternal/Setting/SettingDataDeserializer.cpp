/*
 * Builds a setting from its XML element by reading the value, the bound flag and then the nested
 * type, giving up with null at the first part that does not read.
 */
#include "SettingDataDeserializer.h"

#include "Setting/SettingConstants.h"
#include "Setting/SettingTypeDeserializer.h"
#include "serialization/StringDeserializer.h"
#include "serialization/TextConversion.h"
#include "serialization/XmlNodeHelpers.h"

namespace KyvSettingInternal {

std::unique_ptr<SettingData> SettingDataDeserializer::Deserialize(const std::string& name,
                                                                  serialization::XmlReadContext& context) const {
    serialization::XmlNode* element = serialization::LocateTypedElement(context, name, kSettingDataKind);
    if (element == nullptr) {
        return nullptr;
    }
    serialization::StringDeserializer text;
    std::unique_ptr<std::string> value = text.Deserialize(kSettingDataValue, context);
    if (value == nullptr) {
        return nullptr;
    }
    // Each part is looked up by name from the SettingData element, so the current node is put back
    // on it before the next lookup.
    context.SetCurrentNode(element);
    std::unique_ptr<std::string> bound = text.Deserialize(kSettingDataBound, context);
    if (bound == nullptr) {
        return nullptr;
    }
    // The type is a child of the same element, not of "bound", hence the second return to it.
    context.SetCurrentNode(element);
    std::unique_ptr<SettingType> type = SettingTypeDeserializer().Deserialize(kSettingDataType, context);
    if (type == nullptr) {
        return nullptr;
    }
    return std::make_unique<SettingData>(std::move(type), *value, serialization::TextToFlag(*bound));
}

} // namespace KyvSettingInternal
