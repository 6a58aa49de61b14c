#pragma once
// Reads a "String" element: a new 8-bit string holding its text, empty when it has none.
#include "AbstractBasicDeserializer.h"

namespace serialization {

class BasicStringDeserializer : public AbstractBasicDeserializer<std::string> {
public:
    std::unique_ptr<std::string> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

} // namespace serialization
