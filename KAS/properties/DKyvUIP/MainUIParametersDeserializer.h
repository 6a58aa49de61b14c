#pragma once
// Reads the "MainUIParameters" "1.0" element of the main-UI description: 37 required fields (String
// elements for texts, numbers and flags, and five "BehaviorItem" elements), each the first child element of
// its name in any order, and four optional parameter lists. A required field that is missing or of another
// kind fails the whole record; a parameter list that is missing or does not read gives empty lists. Numbers
// are base 10 (text that is none gives 0); flags are true only for the text "true".
#include "MainUIParameters.h"
#include "serialization/AbstractDeserializer.h"

namespace serialization {

class MainUIParametersDeserializer : public AbstractDeserializer<MainUIParameters> {
public:
    std::unique_ptr<MainUIParameters> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

} // namespace serialization
