#pragma once
// Measures a rendered panel dot by dot and produces the invariant command text sent ahead of its panel data.
// Processors form a chain that owns its rest; processPixel and reset pass on to the rest of the chain.
#include "store/IPixel.h"
#include "store/PixelRun.h"

#include <optional>
#include <string>

namespace kyvgdi {

class IGDInvariantProcessor {
public:
    virtual void processPixel(int x, int y, const IPixel* pixel) = 0;
    // This processor's text followed by the rest of the chain's, or nothing when a text does not fit its
    // buffer (125 characters of its own, 250 with the rest).
    virtual std::optional<std::string> getInvariant() = 0;
    virtual void reset() = 0;
    // The dots of a run at once (their components; the black flag is not used), as processPixel of each dot
    // in the run's order would take them.
    virtual void processRun(const PixelRun& run, const RunDot* dots);
    virtual ~IGDInvariantProcessor() = default;
};

} // namespace kyvgdi
