/*
 * Writes one setting as an XML element by handing its value, bound flag and type to the string and
 * type serializers.
 */
#include "SettingDataSerializer.h"

#include "Setting/SettingConstants.h"
#include "Setting/SettingTypeSerializer.h"
#include "serialization/StringSerializer.h"
#include "serialization/TextConversion.h"
#include "serialization/XmlNodeHelpers.h"

namespace KyvSettingInternal {

bool SettingDataSerializer::Serialize(const SettingData& data, const std::string& name,
                                      serialization::XmlWriteContext& context) const {
    if (data.GetType() == nullptr) {
        return false;
    }
    try {
        serialization::XmlNode* element = serialization::AppendTypedElement(context, name, kSettingDataKind);
        // The parts are written relative to the current node, so the new element must be current
        // until the last one is done.
        serialization::ScopedCurrentNode scope(context, element);
        serialization::StringSerializer text;
        // The default is not written: a setting with value "5" and default "3" reads back with "5"
        // as both.
        return text.Serialize(data.GetValue(), kSettingDataValue, context) &&
               text.Serialize(serialization::FlagToText(data.IsBound()), kSettingDataBound, context) &&
               SettingTypeSerializer().Serialize(*data.GetType(), kSettingDataType, context);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace KyvSettingInternal
