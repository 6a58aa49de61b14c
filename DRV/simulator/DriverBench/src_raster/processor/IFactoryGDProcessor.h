#pragma once
// Makes the processor chains of a supervisor type: kind 0 runs after a raster is loaded or rendered, kind 1
// on an output builder's copy.
#include "options/IGDataOptions.h"
#include "processor/IGDataProcessor.h"

#include <memory>

namespace kyvgdi {

class IFactoryGDProcessor {
public:
    static constexpr int kAfterLoad = 0;
    static constexpr int kOutput = 1;
    // A new chain (owned by the caller) or null when the kind needs none.
    virtual std::unique_ptr<IGDataProcessor> create(const IGDataOptions* options, int kind) const = 0;
    virtual ~IFactoryGDProcessor() = default;
};

// The factory of a supervisor type: 0 colour panels, 4 grey page, 5 1-bit page, 1..3 none needed; null above 5.
std::unique_ptr<IFactoryGDProcessor> FactoryProcessor(int type);

} // namespace kyvgdi
