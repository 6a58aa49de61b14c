#pragma once
// Writes a "String" element whose text is the 8-bit string as it stands.
#include "AbstractBasicSerializer.h"

namespace serialization {

class BasicStringSerializer : public AbstractBasicSerializer<std::string> {
public:
    // The current node does not change.
    void Serialize(const std::string* value, const std::string& name, std::ostream& out,
                   XmlWriteContext& context) const override;
};

} // namespace serialization
