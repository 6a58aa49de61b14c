/*
 * Checks the collaborators a store is built on and applies orientation changes to it.
 */
#include "store/GenericDataManager.h"

#include "infra/KyvGdiException.h"

namespace kyvgdi {

GenericDataManager::GenericDataManager(IGDataMemoryManager* memory, MediaDefinition* media)
    : memory_(memory), media_(media) {
    if (memory == nullptr) {
        throw NullException("[GenericDataManager::GenericDataManager] Null IGDataMemoryManager");
    }
    if (media == nullptr) {
        throw NullException("[GenericDataManager::GenericDataManager] Null MediaDefinition");
    }
}

void GenericDataManager::setOrientation(uint32_t code, MediaDefinition* media) {
    orientation_ = code;
    if (media != nullptr) {
        media_ = media;
    }
    // Comes last so that an overriding recompute() sees both the new code and the new media.
    recompute();
}

} // namespace kyvgdi
