#pragma once
// Reads a "String" element: its text.
#include "AbstractDeserializer.h"

#include <string>

namespace serialization {

class StringDeserializer : public AbstractDeserializer<std::string> {
public:
    // The element's text (empty when it has none), or null when it is missing or not "String" "1.0".
    std::unique_ptr<std::string> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

} // namespace serialization
