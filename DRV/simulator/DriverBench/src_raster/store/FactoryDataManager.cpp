#include "store/FactoryDataManager.h"

#include "infra/Trace.h"
#include "store/CR80ColorBmpManager.h"
#include "store/CR80MonoDataManager.h"
#include "store/CR80YMCManager.h"

namespace kyvgdi {

// Chooses the store class for a type and hands its ownership to the caller. A null media is turned
// away first because the bitmap and mono constructors read its size, while memory is passed on
// unchecked. The mono store also receives the type, which sets its polarity and orientation.
std::unique_ptr<IGDataManager> FactoryDataManager(MediaDefinition* media, IGDataMemoryManager* memory, int type) {
    if (media == nullptr) {
        trace("[KYVERN UNIDRIVER][FactoryDataManager] WARNING - null media - return NULL\r\n");
        return nullptr;
    }
    switch (type) {
    case 0:
        return std::make_unique<CR80YMCManager>(memory, media);
    case 1:
    case 2:
    case 5:
        return std::make_unique<CR80MonoDataManager>(memory, media, type);
    case 3:
    case 4:
        return std::make_unique<CR80ColorBmpManager>(memory, media);
    default:
        return nullptr;
    }
}

} // namespace kyvgdi
