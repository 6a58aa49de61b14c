#pragma once
// Unpacks each colour plane from 7 bits: every restored byte is the packed value shifted left by one.
#include "processor/GenericCompositeProcessor.h"

namespace kyvgdi {

class Convert7to8bitProcessor : public GenericCompositeProcessor {
public:
    bool process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) override;
    // Unpacks one plane of count dots in place (no work buffer); false only for a null plane of dots.
    static bool unpackPlane(uint8_t* plane, uint64_t count);
};

} // namespace kyvgdi
