#pragma once
// Reads an "item" of the services file ("ServiceItem" "1.0"): the String children "name", "type" and
// "file" and the List "paramList" of Pair items; the pairs pass through a map keyed by the key, so the
// names come out in ascending byte order and a later duplicate key gives its value. Texts are taken one
// byte a character (Latin-1). An item without a readable "paramList" does not read.
#include "IServiceItemManager.h"
#include "serialization/AbstractDeserializer.h"
#include "serialization/ListDeserializer.h"

namespace serialization {

class ServiceItemDeserializer : public AbstractDeserializer<IServiceItemManager> {
public:
    std::unique_ptr<IServiceItemManager> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

using ServiceItemListDeserializer = ListDeserializer<ServiceItemDeserializer, IServiceItemManager>;

} // namespace serialization
