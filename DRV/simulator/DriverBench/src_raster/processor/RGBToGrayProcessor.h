#pragma once
// Turns every dot of a colour store grey: all three components become their mean (integer division).
// The rest of the chain runs whatever the result.
#include "processor/GenericCompositeProcessor.h"

namespace kyvgdi {

class RGBToGrayProcessor : public GenericCompositeProcessor {
public:
    bool process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) override;
};

} // namespace kyvgdi
