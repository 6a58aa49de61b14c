#pragma once
// Base of the processors: holds (and owns) the next processor of the chain.
#include "processor/IGDataProcessor.h"

#include <memory>

namespace kyvgdi {

class GenericCompositeProcessor : public IGDataProcessor {
public:
    ~GenericCompositeProcessor() override = default;
    // Appends a processor at the end of the chain.
    void append(std::unique_ptr<IGDataProcessor> next);

protected:
    // The next processor's result, or true without one.
    bool processNext(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media);

    std::unique_ptr<IGDataProcessor> next_;
};

} // namespace kyvgdi
