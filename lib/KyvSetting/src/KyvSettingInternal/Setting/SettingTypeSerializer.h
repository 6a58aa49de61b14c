#pragma once
// Writes a "SettingType" element: "compatibility", "values", "enable" ("true" or "false"), in that order.
#include "Setting/SettingType/SettingType.h"
#include "serialization/AbstractSerializer.h"

namespace KyvSettingInternal {

class SettingTypeSerializer : public serialization::AbstractSerializer<SettingType> {
public:
    bool Serialize(const SettingType& type, const std::string& name,
                   serialization::XmlWriteContext& context) const override;
};

} // namespace KyvSettingInternal
