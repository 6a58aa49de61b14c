/*
 * Decides which processors a raster goes through, from the supervisor type, the stage and the
 * options. FactoryProcessor picks the factory, and its create builds the chain for one stage by
 * adding links in running order. A null chain means that there is nothing to do, which is also
 * what the colour factory returns when no option asks for work.
 */
#include "processor/ProcessorFactories.h"

#include "options/OptionKeys.h"
#include "processor/Convert7to8bitProcessor.h"
#include "processor/Convert8to7bitProcessor.h"
#include "processor/RGBToGrayProcessor.h"
#include "processor/RasterToMonoBmpProcessor.h"
#include "processor/StandardSmoothingProcessor.h"

namespace kyvgdi {
namespace {
void chain(std::unique_ptr<IGDataProcessor>& head, std::unique_ptr<GenericCompositeProcessor> next) {
    if (!head) {
        head = std::move(next);
        return;
    }
    // The cast holds because a head is only ever set above, from a GenericCompositeProcessor.
    // Putting another kind of processor in head would break it.
    static_cast<GenericCompositeProcessor*>(head.get())->append(std::move(next));
}

void addSmoothing(std::unique_ptr<IGDataProcessor>& head, uint32_t value) {
    // Two passes are two separate links, the second working on the first one's output. Any other
    // value, including the 0 used for null options, adds none.
    const int passes = value == kSmoothStandard ? 1 : (value == kSmoothAdvanced ? 2 : 0);
    for (int i = 0; i < passes; ++i) {
        chain(head, std::make_unique<StandardSmoothingProcessor>());
    }
}
} // namespace

std::unique_ptr<IGDataProcessor> FactoryCR80YMCProcessor::create(const IGDataOptions* options, int kind) const {
    std::unique_ptr<IGDataProcessor> head;
    if (kind == kAfterLoad) {
        addSmoothing(head, options != nullptr ? options->getOption(OptPostSmoothing) : 0);
        if (options != nullptr && options->getOption(OptInputQualityMode) == kQualityNormal) {
            chain(head, std::make_unique<Convert7to8bitProcessor>());
        }
    } else if (kind == kOutput) {
        // Smoothing has to come before the packing, since it calculates with one byte per dot and
        // packed bytes straddle dots.
        addSmoothing(head, options != nullptr ? options->getOption(OptSmoothing) : 0);
        if (options != nullptr && options->getOption(OptQualityMode) == kQualityNormal) {
            chain(head, std::make_unique<Convert8to7bitProcessor>());
        }
    }
    return head;
}

std::unique_ptr<IGDataProcessor> FactoryGrayBmpProcessor::create(const IGDataOptions*, int kind) const {
    if (kind == kAfterLoad) {
        return std::make_unique<RGBToGrayProcessor>();
    }
    return nullptr;
}

std::unique_ptr<IGDataProcessor> FactoryCR80BmpMonoProcessor::create(const IGDataOptions*, int kind) const {
    if (kind == kOutput) {
        return std::make_unique<RasterToMonoBmpProcessor>();
    }
    return nullptr;
}

std::unique_ptr<IFactoryGDProcessor> FactoryProcessor(int type) {
    switch (type) {
    case 0:
        return std::make_unique<FactoryCR80YMCProcessor>();
    case 4:
        return std::make_unique<FactoryGrayBmpProcessor>();
    case 5:
        return std::make_unique<FactoryCR80BmpMonoProcessor>();
    // These types get a factory whose create returns null, so a caller can tell a type that needs
    // no processing from an unknown one, for which the factory itself is null.
    case 1:
    case 2:
    case 3:
        return std::make_unique<FactoryNullProcessor>();
    default:
        return nullptr;
    }
}

} // namespace kyvgdi
