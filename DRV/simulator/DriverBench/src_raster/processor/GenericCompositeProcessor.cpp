/*
 * Builds a chain in which each link owns the next: append passes a new processor down to the last
 * link, and processNext hands the same three arguments on until no link is left.
 */
#include "processor/GenericCompositeProcessor.h"

namespace kyvgdi {

void GenericCompositeProcessor::append(std::unique_ptr<IGDataProcessor> next) {
    if (!next_) {
        next_ = std::move(next);
        return;
    }
    auto* composite = dynamic_cast<GenericCompositeProcessor*>(next_.get());
    if (composite != nullptr) {
        composite->append(std::move(next));
    }
}

bool GenericCompositeProcessor::processNext(IGDataManager* dataManager, IGDataMemoryManager* memory,
                                            MediaDefinition* media) {
    return next_ ? next_->process(dataManager, memory, media) : true;
}

} // namespace kyvgdi
