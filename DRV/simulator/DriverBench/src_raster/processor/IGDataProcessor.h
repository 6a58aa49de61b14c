#pragma once
// A data processor reworks a raster in place; processors form a chain that owns its rest.
#include "infra/MediaDefinition.h"
#include "store/IGDataManager.h"
#include "store/IGDataMemoryManager.h"

namespace kyvgdi {

class IGDataProcessor {
public:
    // Does this processor's work and then the rest of the chain's. False when a precondition does not hold.
    // The data manager may be null for the colour-plane processors.
    virtual bool process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) = 0;
    virtual ~IGDataProcessor() = default;
};

} // namespace kyvgdi
