#pragma once
// Writes a "Pair" element of two 8-bit texts: its children "key" and "value", both "String".
#include "AbstractBasicSerializer.h"
#include "Pair.h"

namespace serialization {

class BasicPairSerializer : public AbstractBasicSerializer<StringPair> {
public:
    // Leaves the pair element as the current node. A pair with a null half is refused
    // (std::invalid_argument).
    void Serialize(const StringPair* pair, const std::string& name, std::ostream& out,
                   XmlWriteContext& context) const override;
};

} // namespace serialization
