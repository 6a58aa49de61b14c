/*
 * Greys a colour store through its data manager, column by column, and then passes control down
 * the chain. Each column is tried as a single run first and falls back to single dots. Without a
 * data manager nothing is greyed and the result is false, but the later processors still run.
 */
#include "processor/RGBToGrayProcessor.h"

#include "infra/Trace.h"
#include "store/ColorPixel.h"

#include <vector>

namespace kyvgdi {

bool RGBToGrayProcessor::process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) {
    trace("[KYVERN UNIDRIVER][RGBToGrayProcessor::process]\r\n");
    bool ok = dataManager != nullptr;
    if (ok) {
        const bool transposed = dataManager->getOrientation() == 2;
        // Under orientation 2 the width and height change places, so x and y stay within the store
        // as it is addressed.
        const uint32_t xs = transposed ? dataManager->getHeight() : dataManager->getWidth();
        const uint32_t ys = transposed ? dataManager->getWidth() : dataManager->getHeight();
        ColorPixel pixel;
        std::vector<RunDot> column(ys);
        for (uint32_t x = 0; x < xs; ++x) {
            // A column at once where the store serves it; each dot's grey depends on that dot alone.
            const PixelRun run{static_cast<int>(x), 0, 0, 1, ys};
            if (ys > 0 && dataManager->readRun(run, column.data())) {
                for (RunDot& dot : column) {
                    const auto grey = static_cast<uint8_t>((unsigned(dot.c0) + dot.c1 + dot.c2) / 3);
                    dot.c0 = dot.c1 = dot.c2 = grey;
                }
                // If the run cannot be written, the dots are redone one by one. Dots already
                // greyed come to no harm: (10, 20, 31) gives 61 / 3 = 20, and three times 20 gives
                // 20 again.
                if (dataManager->writeRun(run, column.data())) {
                    continue;
                }
            }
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
