#pragma once
// Base of the invariant processors: the next processor of the chain (owned) and the chaining of texts.
#include "invariant/IGDInvariantProcessor.h"

#include <memory>

namespace kyvgdi {

class GenericCompositeInvariantProcessor : public IGDInvariantProcessor {
public:
    static constexpr size_t kOwnTextSize = 125;
    static constexpr size_t kChainedTextSize = 250;

    explicit GenericCompositeInvariantProcessor(std::unique_ptr<IGDInvariantProcessor> next) : next_(std::move(next)) {}
    void processPixel(int x, int y, const IPixel* pixel) override;
    std::optional<std::string> getInvariant() override;
    void reset() override;
    // This processor's run, then the rest of the chain's: each processor sees the dots in their order.
    void processRun(const PixelRun& run, const RunDot* dots) override;

protected:
    virtual void processOwnPixel(int x, int y, const IPixel* pixel) = 0;
    // Dot by dot through processOwnPixel unless a processor measures a run at once.
    virtual void processOwnRun(const PixelRun& run, const RunDot* dots);
    virtual std::string ownText() = 0;
    virtual void resetOwn() {}
    // A dot is inked when its components sum above 0.
    static bool isInked(const IPixel* pixel) {
        return unsigned(pixel->component0()) + pixel->component1() + pixel->component2() > 0;
    }
    static bool isInked(const RunDot& dot) { return unsigned(dot.c0) + dot.c1 + dot.c2 > 0; }

private:
    std::unique_ptr<IGDInvariantProcessor> next_;
};

} // namespace kyvgdi
