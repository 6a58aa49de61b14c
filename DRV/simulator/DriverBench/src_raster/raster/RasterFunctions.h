#pragma once
// The pixel operations and coordinate functions of the raster operations.
//   copyPixel: the source pixel. orPixel: when the source is black, the destination set on; the destination.
//   notPixel: the destination set to "source not black"; the destination.
//   keepX x, keepY y, mirrorX width - x - 1, mirrorY height - y - 1.
#include "store/IPixel.h"

namespace kyvgdi {

using PixelOperation = IPixel* (*)(IPixel* destination, IPixel* source);
using CoordinateFunction = int (*)(int x, int y, int width, int height);

IPixel* copyPixel(IPixel* destination, IPixel* source);
IPixel* orPixel(IPixel* destination, IPixel* source);
IPixel* notPixel(IPixel* destination, IPixel* source);

inline int keepX(int x, int, int, int) {
    return x;
}
inline int keepY(int, int y, int, int) {
    return y;
}
inline int mirrorX(int x, int, int width, int) {
    return width - x - 1;
}
inline int mirrorY(int, int y, int, int height) {
    return height - y - 1;
}

// The engine-wide threshold of ThresholdingRasterOperation (initially 126); limited to 255.
void setCurrentThreshold(uint32_t value);
uint8_t currentThreshold();

} // namespace kyvgdi
