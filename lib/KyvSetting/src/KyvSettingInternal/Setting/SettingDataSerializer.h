#pragma once
// Writes a "SettingData" element: the current "value", "bound" ("true" or "false") and the "type", in that
// order: the form of "settings.xml" and of profiles.
#include "Setting/SettingData.h"
#include "serialization/AbstractSerializer.h"

namespace KyvSettingInternal {

class SettingDataSerializer : public serialization::AbstractSerializer<SettingData> {
public:
    // False when memory runs out or the setting has no type.
    bool Serialize(const SettingData& data, const std::string& name,
                   serialization::XmlWriteContext& context) const override;
};

} // namespace KyvSettingInternal
