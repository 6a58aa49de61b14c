#pragma once
// Reads a "SettingData" element: its "value" and "bound" Strings and its "type" SettingType, found by name.
#include "Setting/SettingData.h"
#include "serialization/AbstractDeserializer.h"

namespace KyvSettingInternal {

class SettingDataDeserializer : public serialization::AbstractDeserializer<SettingData> {
public:
    // The setting (value as current and default value, "bound" true only for "true"), or null when the
    // element is missing, is not "SettingData" "1.0", or any of its three parts does not read.
    std::unique_ptr<SettingData> Deserialize(const std::string& name,
                                             serialization::XmlReadContext& context) const override;
};

} // namespace KyvSettingInternal
