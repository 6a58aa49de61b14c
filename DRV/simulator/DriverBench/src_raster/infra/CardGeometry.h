#pragma once
// The arithmetic of card rasters that the driver's engine and the raw print processor share: dots at a
// resolution, row strides, the band continuation of text rectangles and nearest-neighbour sampling. Pure
// functions on plain values, no trace; only the sampling allocates (its column tables, freed before it returns).
// The strides, dots and band test stay inline (called per row and rectangle); the rest is in CardGeometry.cpp.
#include <cstdint>

namespace kyvgdi {
namespace geometry {

// The instruction sets the sampling may use, each including those before it. The sampling takes the fastest
// path of the highest level that is both supported by the processor and at most the ceiling: the ceiling is
// the highest level at start, or the level named by the environment variable KYVGDI_SIMD ("portable", "ssse3",
// "avx2" or "avx512") when the program starts; tests and benches lower it to run the paths of a smaller
// processor. Every path gives the same bytes.
enum class SimdLevel : int { kPortable = 0, kSsse3 = 1, kAvx2 = 2, kAvx512 = 3 };

SimdLevel simdCeiling();
// Not meant to change while another thread samples (a sampling call may mix the paths of both levels, which
// still gives the same bytes).
void setSimdCeiling(SimdLevel level);
bool simdAllowed(SimdLevel level);
// Whether this processor has the instructions of a level (the paths of a level may need more of them, each
// checking its own).
bool simdSupported(SimdLevel level);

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

// Zeroes each of rows target rows from byte `from` to its end (stride bytes): the padding, and from a 1-bit
// row's last, partly used byte. Sampling into a block that was not zero-filled after this gives the bytes it
// gives in a zero-filled one. A short end is cleared as the row's last 8 bytes, some of which the sampling
// writes afterwards.
void clearRowEnds(uint8_t* target, uint64_t from, uint64_t stride, uint32_t rows);

// Whether a rectangle of a band continues the rectangle found in the band above it: same left and right, band
// one less, and its top not below that rectangle's bottom.
inline bool continuesBand(int64_t aboveBand, int64_t aboveLeft, int64_t aboveRight, int64_t aboveBottom, int64_t band,
                          int64_t left, int64_t right, int64_t top) {
    return band >= 1 && aboveBand == band - 1 && aboveLeft == left && aboveRight == right && top <= aboveBottom;
}

// Nearest-neighbour sampling: target pixel (column j, row i) is source column floor((sw / tw) x j) and row
// floor((sh / th) x i), both ratios in double precision. The caller checks that neither size is 0 and that the
// buffers hold height x stride bytes; padding bytes (and the padding bits of a 1-bit row's last byte) of the
// target are left as they are.
//
// The source columns are worked out once per call into a table with that same arithmetic, so the positions do
// not move; 1-bit targets are then built up to eight bytes at a time by extracting and depositing bits where
// the processor does that quickly, else four bytes at a time by byte shuffles where it has them, else two bytes
// at a time from per-call translation tables of the source bytes; 24-bit targets 21, 10 or 5 pixels at a time
// by a byte permute or shuffle (AVX-512, AVX2, SSSE3) where the processor has one, and a target row that
// samples the same source row as the row before it is a copy of that row. A 1-bit row that keeps the width is
// a copy of its source row, and one twice as wide doubles every source bit by a bit-matrix multiply (AVX-512,
// 64 target bytes a step) or a nibble shuffle (AVX2, SSSE3) where the processor has one. When the tables cannot
// be allocated the positions are computed pixel by pixel instead, with the same result. Every path can be
// chosen for a test or bench with the ceiling above.
void sampleNearestColour(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target,
                         uint32_t tw, uint32_t th, uint64_t targetStride);

// The same for 1-bit rows, most significant bit first; every target bit is set or cleared.
void sampleNearestMono(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target,
                       uint32_t tw, uint32_t th, uint64_t targetStride);

} // namespace geometry
} // namespace kyvgdi
