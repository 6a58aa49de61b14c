/*
 * Combines a source pixel with a destination pixel and returns the one to store, and keeps the
 * threshold that thresholding reads. orPixel and notPixel return the destination unchanged when
 * either pixel is null.
 */
#include "raster/RasterFunctions.h"

namespace kyvgdi {
namespace {
uint8_t gThreshold = 126;
}

IPixel* copyPixel(IPixel*, IPixel* source) {
    return source;
}

IPixel* orPixel(IPixel* destination, IPixel* source) {
    if (source != nullptr && destination != nullptr && source->isBlack()) {
        destination->set(1);
    }
    return destination;
}

IPixel* notPixel(IPixel* destination, IPixel* source) {
    if (source != nullptr && destination != nullptr) {
        destination->set(source->isBlack() ? 0 : 1);
    }
    return destination;
}

void setCurrentThreshold(uint32_t value) {
    // Without the limit, the cast would turn 300 into 44.
    gThreshold = static_cast<uint8_t>(value > 255 ? 255 : value);
}
uint8_t currentThreshold() {
    return gThreshold;
}

} // namespace kyvgdi
