#pragma once
// Packs each colour plane to 7 bits in place: each group of eight bytes keeps its top seven bits, written
// most significant bit first into seven bytes; the first W x H / 8 x 7 bytes of a plane hold the result.
#include "processor/GenericCompositeProcessor.h"

namespace kyvgdi {

class Convert8to7bitProcessor : public GenericCompositeProcessor {
public:
    bool process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) override;
    // Packs count bytes of one plane in place.
    static void packPlane(uint8_t* plane, uint64_t count);
};

} // namespace kyvgdi
