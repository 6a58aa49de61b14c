#pragma once
#include "options/IGDataOptions.h"
#include "output/IGDataOutputBuilder.h"
#include "store/IGDataManager.h"
#include "store/IGDataMemoryManager.h"

#include <memory>

namespace kyvgdi {

// The builder of a supervisor type on the data manager's media: 0 colour panels, 1 black, 2 overlay,
// 3 and 4 24-bit bitmap, 5 1-bit bitmap; null above 5 or without data manager.
std::unique_ptr<IGDataOutputBuilder> FactoryOutputBuilder(IGDataManager* dataManager, int type,
                                                          IGDataMemoryManager* memory, IGDataOptions* options);

} // namespace kyvgdi
