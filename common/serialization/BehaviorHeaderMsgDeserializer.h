#pragma once
// Reads a header message written by BehaviorHeaderMsgSerializer: the keys come back in ascending byte order
// and, for a key given twice, with the later value.
#include "AbstractBasicDeserializer.h"
#include "BehaviorHeaderMsg.h"

namespace serialization {

class BehaviorHeaderMsgDeserializer : public AbstractBasicDeserializer<BehaviorHeaderMsg> {
public:
    // Null when the root element is missing or not "Behavior:Header" "1.0", or "serviceType" or "paramList"
    // is missing or does not read.
    std::unique_ptr<BehaviorHeaderMsg> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

} // namespace serialization
