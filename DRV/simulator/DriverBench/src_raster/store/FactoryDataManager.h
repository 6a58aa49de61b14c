#pragma once
#include "store/IGDataManager.h"

#include <memory>

namespace kyvgdi {

// The store of a supervisor type: 0 CR80YMCManager, 1 and 2 CR80MonoDataManager (orientation 2), 3 and 4
// CR80ColorBmpManager, 5 CR80MonoDataManager (orientation 0, inverted); null above 5 or without media.
std::unique_ptr<IGDataManager> FactoryDataManager(MediaDefinition* media, IGDataMemoryManager* memory, int type);

} // namespace kyvgdi
