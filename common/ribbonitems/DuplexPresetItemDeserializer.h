#pragma once
// Reads a "DuplexPresetItem" entry (the "value" of a pair in a ribbon's "duplexPresetItemManagerMap").
#include "IDuplexPresetItemManager.h"
#include "serialization/AbstractDeserializer.h"

namespace serialization {

class DuplexPresetItemDeserializer : public AbstractDeserializer<IDuplexPresetItemManager> {
public:
    // The preset, or null when the element is missing, is not "DuplexPresetItem" "1.0", lacks one of its seven
    // String fields, or carries a duplex mode code longer than 25 characters. Numbers are read as atoi reads
    // them, "duplexPresetCustom" is true only for the text "true".
    std::unique_ptr<IDuplexPresetItemManager> Deserialize(const std::string& name,
                                                          XmlReadContext& context) const override;
};

} // namespace serialization
