#include "processor/RGBToGrayProcessor.h"

#include "infra/Trace.h"
#include "store/ColorPixel.h"

namespace kyvgdi {

bool RGBToGrayProcessor::process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) {
    trace("[KYVERN UNIDRIVER][RGBToGrayProcessor::process]\r\n");
    bool ok = dataManager != nullptr;
    if (ok) {
        const bool transposed = dataManager->getOrientation() == 2;
        const uint32_t xs = transposed ? dataManager->getHeight() : dataManager->getWidth();
        const uint32_t ys = transposed ? dataManager->getWidth() : dataManager->getHeight();
        ColorPixel pixel;
        for (uint32_t x = 0; x < xs; ++x) {
            for (uint32_t y = 0; y < ys; ++y) {
                dataManager->getPixel(static_cast<int>(x), static_cast<int>(y), &pixel);
                const auto grey = static_cast<uint8_t>(pixel.sum() / 3);
                pixel.setComponents(grey, grey, grey);
                dataManager->setPixel(static_cast<int>(x), static_cast<int>(y), &pixel);
            }
        }
    }
    const bool rest = processNext(dataManager, memory, media);
    return ok && rest;
}

} // namespace kyvgdi
