#pragma once
// Re-lays a 1-bit store (one continuous bit stream of getWidth dots a row) as bitmap rows padded to four
// bytes, for a 1-bit bitmap file.
#include "processor/GenericCompositeProcessor.h"

namespace kyvgdi {

class RasterToMonoBmpProcessor : public GenericCompositeProcessor {
public:
    bool process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) override;
};

} // namespace kyvgdi
