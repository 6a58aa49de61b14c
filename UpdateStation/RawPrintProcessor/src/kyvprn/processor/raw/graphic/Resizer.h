#pragma once
// Resizing of panel rasters. Rows follow each other in the caller's order with no header: 24-bit rows of
// width x 3 bytes rounded up to four, 1-bit rows (most significant bit first) of ((width + 31) / 8) bytes
// rounded down to four. The result comes from the private heap and belongs to the caller (Allocator::dealloc).
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {

class Resizer {
public:
    static constexpr int kMethodWindows = 0; // the GDI halftone stretch (24-bit only)
    static constexpr int kMethodNearest = 1; // nearest neighbour

    // The source holds srcHeight rows of its stride. False (outputs untouched) for an unknown method, 1-bit data
    // with method 0, a missing source, a zero size, or when memory runs out.
    static bool resize(int method, const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight, bool colour,
                       uint8_t** outPixels, uint32_t dstWidth, uint32_t dstHeight, uint32_t* outSize);

    static bool resizeWin(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight, uint8_t** outPixels,
                          uint32_t dstWidth, uint32_t dstHeight, uint32_t* outSize);
    static bool resizeNearestColorNeighbour(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight,
                                            uint8_t** outPixels, uint32_t dstWidth, uint32_t dstHeight,
                                            uint32_t* outSize);
    static bool resizeNearestMonochromeNeighbour(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight,
                                                 uint8_t** outPixels, uint32_t dstWidth, uint32_t dstHeight,
                                                 uint32_t* outSize);
};

} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
