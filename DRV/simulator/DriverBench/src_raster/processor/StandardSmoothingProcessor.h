#pragma once
// Sharpens each colour plane with a 5 x 5 kernel (49 in the centre, -1 around it, divided by 25, clamped to
// 0..255); the two outer lines and positions on every side keep their bytes. Needs a memory of 3 x W x H.
// The rest of the chain runs whatever the result.
#include "processor/GenericCompositeProcessor.h"

namespace kyvgdi {

class StandardSmoothingProcessor : public GenericCompositeProcessor {
public:
    bool process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) override;
    // One plane of lines x positions bytes (a column-major plane: W lines of H bytes); false without memory.
    static bool smoothPlane(uint8_t* plane, uint32_t lines, uint32_t positions);
};

} // namespace kyvgdi
