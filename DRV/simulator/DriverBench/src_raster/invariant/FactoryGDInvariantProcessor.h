#pragma once
// Builds the invariant chains of a face: kind 0 the colour chain (Pspolc, Psplc;c, Psp, Pida), kind 1 the
// black chain (Psplc;k).
#include "infra/MediaDefinition.h"
#include "invariant/IGDInvariantProcessor.h"
#include "options/IGDataOptions.h"

#include <memory>

namespace kyvgdi {

class IFactoryGDInvariantProcessor {
public:
    // A new chain owned by the caller, or null (other kinds, missing options or media).
    virtual std::unique_ptr<IGDInvariantProcessor> create(const IGDataOptions* options, const MediaDefinition* media,
                                                          int kind) const = 0;
    virtual ~IFactoryGDInvariantProcessor() = default;
};

class FactoryGDInvariantProcessor : public IFactoryGDInvariantProcessor {
public:
    static constexpr int kColour = 0;
    static constexpr int kMono = 1;
    std::unique_ptr<IGDInvariantProcessor> create(const IGDataOptions* options, const MediaDefinition* media,
                                                  int kind) const override;
};

} // namespace kyvgdi
