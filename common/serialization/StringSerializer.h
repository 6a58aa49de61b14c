#pragma once
// Writes a "String" element with the text as its value.
#include "AbstractSerializer.h"

#include <string>

namespace serialization {

class StringSerializer : public AbstractSerializer<std::string> {
public:
    bool Serialize(const std::string& value, const std::string& name, XmlWriteContext& context) const override;
};

} // namespace serialization
