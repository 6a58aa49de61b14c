#pragma once
// Writes a header message: the root element ("Behavior:Header") with "serviceType" and "paramList", one pair
// per distinct key in ascending byte order of the keys, all in Latin-1 (other characters become "?"). A
// header is thus written the same way whatever order its parameters were added in.
#include "AbstractBasicSerializer.h"
#include "BehaviorHeaderMsg.h"

namespace serialization {

inline constexpr const char kBehaviorHeaderKind[] = "Behavior:Header";

class BehaviorHeaderMsgSerializer : public AbstractBasicSerializer<BehaviorHeaderMsg> {
public:
    void Serialize(const BehaviorHeaderMsg* header, const std::string& name, std::ostream& out,
                   XmlWriteContext& context) const override;
};

} // namespace serialization
