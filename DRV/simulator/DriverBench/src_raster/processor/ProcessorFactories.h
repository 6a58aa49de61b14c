#pragma once
// The processor factories of the supervisor types.
#include "processor/IFactoryGDProcessor.h"

namespace kyvgdi {

// Colour panels: kind 0 smoothing by OptPostSmoothing then 7-to-8-bit when OptInputQualityMode = 4; kind 1
// smoothing by OptSmoothing then 8-to-7-bit when OptQualityMode = 4 (7 one pass, 8 two passes).
class FactoryCR80YMCProcessor : public IFactoryGDProcessor {
public:
    std::unique_ptr<IGDataProcessor> create(const IGDataOptions* options, int kind) const override;
};

// Grey page: kind 0 RGBToGrayProcessor.
class FactoryGrayBmpProcessor : public IFactoryGDProcessor {
public:
    std::unique_ptr<IGDataProcessor> create(const IGDataOptions* options, int kind) const override;
};

// 1-bit page: kind 1 RasterToMonoBmpProcessor.
class FactoryCR80BmpMonoProcessor : public IFactoryGDProcessor {
public:
    std::unique_ptr<IGDataProcessor> create(const IGDataOptions* options, int kind) const override;
};

// No chain.
class FactoryNullProcessor : public IFactoryGDProcessor {
public:
    std::unique_ptr<IGDataProcessor> create(const IGDataOptions*, int) const override { return nullptr; }
};

} // namespace kyvgdi
