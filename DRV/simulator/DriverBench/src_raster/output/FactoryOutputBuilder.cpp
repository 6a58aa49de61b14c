/*
 * Chooses the concrete output builder for a supervisor type. A missing data manager, memory or
 * media, and an unlisted type, give null, so callers must test the result before calling build.
 */
#include "output/FactoryOutputBuilder.h"

#include "output/CR80BmpOutputBuilder.h"
#include "output/CR80MonoDbOutputBuilder.h"
#include "output/CR80YMCOutputBuilder.h"

namespace kyvgdi {

std::unique_ptr<IGDataOutputBuilder> FactoryOutputBuilder(IGDataManager* dataManager, int type,
                                                          IGDataMemoryManager* memory, IGDataOptions* options) {
    if (dataManager == nullptr || memory == nullptr || dataManager->getMedia() == nullptr) {
        return nullptr;
    }
    MediaDefinition* media = dataManager->getMedia();
    switch (type) {
    // The colour builder throws NullException without memory or media; the test above turns that
    // case into a null return.
    case 0:
        return std::make_unique<CR80YMCOutputBuilder>(memory, media, options);
    case 1:
    case 2:
        return std::make_unique<CR80MonoDbOutputBuilder>(memory, type, options, media);
    case 3:
    case 4:
    case 5:
        return std::make_unique<CR80BmpOutputBuilder>(memory, dataManager, type, options, media);
    default:
        return nullptr;
    }
}

} // namespace kyvgdi
