#pragma once
// Reads a "Pair" element of two 8-bit texts: "key" first, then "value", each with the pair element as the
// current node.
#include "AbstractBasicDeserializer.h"
#include "Pair.h"

namespace serialization {

class BasicPairDeserializer : public AbstractBasicDeserializer<StringPair> {
public:
    // Both halves, or null when the element is missing, is not "Pair" "1.0", or either half does not read.
    // The pair element is the current node on return.
    std::unique_ptr<StringPair> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

} // namespace serialization
