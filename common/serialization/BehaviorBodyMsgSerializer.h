#pragma once
// Writes a body message: the root element ("Behavior:Body") with "msgtype" and "methodtype" in decimal and
// "parametersList", each parameter the Base64 of its UTF-8 bytes.
#include "AbstractBasicSerializer.h"
#include "BehaviorBodyMsg.h"

namespace serialization {

inline constexpr const char kBehaviorBodyKind[] = "Behavior:Body";

class BehaviorBodyMsgSerializer : public AbstractBasicSerializer<BehaviorBodyMsg> {
public:
    void Serialize(const BehaviorBodyMsg* body, const std::string& name, std::ostream& out,
                   XmlWriteContext& context) const override;
};

} // namespace serialization
