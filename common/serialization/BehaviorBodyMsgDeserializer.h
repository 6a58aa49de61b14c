#pragma once
// Reads a body message written by BehaviorBodyMsgSerializer. A message type or method that is not a decimal
// number reads as 0; characters outside the Base64 alphabet in a parameter are skipped.
#include "AbstractBasicDeserializer.h"
#include "BehaviorBodyMsg.h"

namespace serialization {

class BehaviorBodyMsgDeserializer : public AbstractBasicDeserializer<BehaviorBodyMsg> {
public:
    // Null when the root element is missing or not "Behavior:Body" "1.0", or any of "msgtype", "methodtype"
    // and "parametersList" is missing or does not read.
    std::unique_ptr<BehaviorBodyMsg> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

} // namespace serialization
