#pragma once
// Reads a "RibbonItem" entry of the "RibbonItemList", with its duplex presets.
#include "IRibbonItemManager.h"
#include "serialization/AbstractDeserializer.h"

namespace serialization {

class RibbonItemDeserializer : public AbstractDeserializer<IRibbonItemManager> {
public:
    // The ribbon with its presets, or null when the element is missing, is not "RibbonItem" "1.0", lacks one
    // of its thirteen String fields or its "duplexPresetItemManagerMap" (a "List" of "Pair" items, each a
    // "key" String and a "value" DuplexPresetItem), when any preset does not read, or when the ribbon code is
    // longer than 25 characters. Numbers are read as atoi reads them, flags are true only for "true". The
    // presets are added in file order under their keys read as numbers; a later equal key replaces.
    std::unique_ptr<IRibbonItemManager> Deserialize(const std::string& name, XmlReadContext& context) const override;
};

} // namespace serialization
