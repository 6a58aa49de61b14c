#pragma once
// The arithmetic of card rasters that the driver's engine and the raw print processor share: dots at a
// resolution, row strides, the band continuation of text rectangles and nearest-neighbour sampling. Pure
// functions on plain values: no allocation, no trace.
#include <cstdint>

namespace kyvgdi {
namespace geometry {

// Dots at dpi of a length given in 300-dpi dots, rounded up: ceil(dots300 x dpi / 300).
inline uint64_t dotsAt(uint64_t dots300, uint64_t dpi) {
    const uint64_t product = dots300 * dpi;
    return product / 300 + (product % 300 != 0 ? 1 : 0);
}

// Row strides of bottom-up device-independent rasters: 24-bit rows padded to four bytes; 1-bit rows of
// ((width + 31) >> 3) & ~3 bytes.
inline uint64_t colourStride(uint64_t width) {
    return (width * 3 + 3) & ~uint64_t(3);
}
inline uint64_t monoStride(uint64_t width) {
    return ((width + 31) >> 3) & ~uint64_t(3);
}

// Whether a rectangle of a band continues the rectangle found in the band above it: same left and right, band
// one less, and its top not below that rectangle's bottom.
inline bool continuesBand(int64_t aboveBand, int64_t aboveLeft, int64_t aboveRight, int64_t aboveBottom, int64_t band,
                          int64_t left, int64_t right, int64_t top) {
    return band >= 1 && aboveBand == band - 1 && aboveLeft == left && aboveRight == right && top <= aboveBottom;
}

// Nearest-neighbour sampling: target pixel (column j, row i) is source column floor((sw / tw) x j) and row
// floor((sh / th) x i), both ratios in double precision. The caller checks that neither size is 0 and that the
// buffers hold height x stride bytes; padding bytes of the target are left as they are.
inline void sampleNearestColour(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target,
                                uint32_t tw, uint32_t th, uint64_t targetStride) {
    const double rowRatio = double(sh) / double(th);
    const double columnRatio = double(sw) / double(tw);
    for (uint32_t i = 0; i < th; ++i) {
        const uint8_t* srow = source + static_cast<uint64_t>(i * rowRatio) * sourceStride;
        uint8_t* trow = target + i * targetStride;
        for (uint32_t j = 0; j < tw; ++j) {
            const uint64_t sc = static_cast<uint64_t>(j * columnRatio) * 3;
            trow[j * 3] = srow[sc];
            trow[j * 3 + 1] = srow[sc + 1];
            trow[j * 3 + 2] = srow[sc + 2];
        }
    }
}

// The same for 1-bit rows, most significant bit first; every target bit is set or cleared.
inline void sampleNearestMono(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target,
                              uint32_t tw, uint32_t th, uint64_t targetStride) {
    const double rowRatio = double(sh) / double(th);
    const double columnRatio = double(sw) / double(tw);
    for (uint32_t i = 0; i < th; ++i) {
        const uint8_t* srow = source + static_cast<uint64_t>(i * rowRatio) * sourceStride;
        uint8_t* trow = target + i * targetStride;
        for (uint32_t j = 0; j < tw; ++j) {
            const uint64_t sc = static_cast<uint64_t>(j * columnRatio);
            const bool bit = (srow[sc >> 3] & (0x80u >> (sc & 7))) != 0;
            const auto mask = static_cast<uint8_t>(0x80u >> (j & 7));
            trow[j >> 3] = bit ? static_cast<uint8_t>(trow[j >> 3] | mask) : static_cast<uint8_t>(trow[j >> 3] & ~mask);
        }
    }
}

} // namespace geometry
} // namespace kyvgdi
