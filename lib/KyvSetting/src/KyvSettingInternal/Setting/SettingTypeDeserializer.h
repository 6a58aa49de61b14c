#pragma once
// Reads a "SettingType" element: its "compatibility", "values" and "enable" Strings, found by name.
#include "Setting/SettingType/SettingType.h"
#include "serialization/AbstractDeserializer.h"

namespace KyvSettingInternal {

class SettingTypeDeserializer : public serialization::AbstractDeserializer<SettingType> {
public:
    // The type ("enable" true only for "true"), or null when the element is missing, is not "SettingType"
    // "1.0", or lacks one of its three Strings.
    std::unique_ptr<SettingType> Deserialize(const std::string& name,
                                             serialization::XmlReadContext& context) const override;
};

} // namespace KyvSettingInternal
