#pragma once
// The arithmetic of card rasters that the driver's engine and the raw print processor share: dots at a
// resolution, row strides, the band continuation of text rectangles and nearest-neighbour sampling. Pure
// functions on plain values, no trace; only the sampling allocates (its column tables, freed before it returns).
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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
// buffers hold height x stride bytes; padding bytes (and the padding bits of a 1-bit row's last byte) of the
// target are left as they are.
//
// The source columns are worked out once per call into a table with that same arithmetic, so the positions do
// not move; a target row that samples the same source row as the row before it is a copy of that row. When the
// table cannot be allocated the positions are computed pixel by pixel instead, with the same result.
namespace detail {

inline double sampleRatio(uint32_t source, uint32_t target) {
    return double(source) / double(target);
}
inline uint64_t sampledIndex(uint32_t index, double ratio) {
    return static_cast<uint64_t>(index * ratio);
}

// Source column of each target column (below the source width, so it fits in 32 bits); null when it cannot be
// allocated, or for a row far wider than any card, where the table would outweigh the raster itself.
constexpr uint32_t kMaxTableColumns = 1u << 20;
inline std::unique_ptr<uint32_t[]> sourceColumns(uint32_t sw, uint32_t tw) {
    std::unique_ptr<uint32_t[]> columns(tw <= kMaxTableColumns ? new (std::nothrow) uint32_t[tw] : nullptr);
    if (columns) {
        const double ratio = sampleRatio(sw, tw);
        for (uint32_t j = 0; j < tw; ++j) {
            columns[j] = static_cast<uint32_t>(sampledIndex(j, ratio));
        }
    }
    return columns;
}

inline bool sourceBit(const uint8_t* row, uint64_t column) {
    return (row[column >> 3] & (0x80u >> (column & 7))) != 0;
}

// How a 1-bit target byte is built. When its eight source columns lie within eight consecutive source bits
// (always so when enlarging or keeping the width), those bits are read as one byte-wide window from `first` and
// `second` shifted left by `shift`, and the window is translated by the table `pattern`; otherwise (`pattern` is
// kBitByBit) each bit is fetched on its own through the column table.
struct MonoByteRecipe {
    static constexpr uint8_t kBitByBit = 0xFF;
    uint32_t first;
    uint32_t second;
    uint8_t shift;
    uint8_t pattern;
};

// The translation tables of a row: one per distinct arrangement of eight columns within a window. A constant
// ratio gives few (at most eight when enlarging); bytes beyond kMaxPatterns go bit by bit.
struct MonoPatterns {
    static constexpr int kMaxPatterns = 16;
    uint32_t keys[kMaxPatterns];
    uint8_t tables[kMaxPatterns][256];
    int count = 0;

    // The table for the window offsets of eight columns (offsets[0] is 0), or kBitByBit when full.
    uint8_t find(const uint8_t offsets[8]) {
        uint32_t key = 0;
        for (int t = 1; t < 8; ++t) {
            key = key << 3 | offsets[t];
        }
        for (int n = 0; n < count; ++n) {
            if (keys[n] == key) {
                return static_cast<uint8_t>(n);
            }
        }
        if (count == kMaxPatterns) {
            return MonoByteRecipe::kBitByBit;
        }
        keys[count] = key;
        for (int window = 0; window < 256; ++window) {
            unsigned bits = 0;
            for (int t = 0; t < 8; ++t) {
                bits = bits << 1 | ((unsigned(window) >> (7 - offsets[t])) & 1u);
            }
            tables[count][window] = static_cast<uint8_t>(bits);
        }
        return static_cast<uint8_t>(count++);
    }
};

inline MonoByteRecipe monoRecipe(const uint32_t* columns, MonoPatterns& patterns) {
    const uint32_t base = columns[0];
    MonoByteRecipe recipe{base >> 3, base >> 3, static_cast<uint8_t>(base & 7), MonoByteRecipe::kBitByBit};
    if (columns[7] - base > 7) {
        return recipe;
    }
    uint8_t offsets[8];
    for (int t = 0; t < 8; ++t) {
        offsets[t] = static_cast<uint8_t>(columns[t] - base);
    }
    // The second byte is read only when the window reaches into it: it then holds a sampled pixel.
    if (recipe.shift + offsets[7] > 7) {
        recipe.second = recipe.first + 1;
    }
    recipe.pattern = patterns.find(offsets);
    return recipe;
}

inline unsigned monoBitsByColumn(const uint8_t* row, const uint32_t* columns, uint32_t count) {
    unsigned bits = 0;
    for (uint32_t t = 0; t < count; ++t) {
        bits = bits << 1 | (sourceBit(row, columns[t]) ? 1u : 0u);
    }
    return bits;
}

// Today's arithmetic pixel by pixel, for when the tables cannot be allocated.
inline void sampleNearestColourByPixel(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride,
                                       uint8_t* target, uint32_t tw, uint32_t th, uint64_t targetStride) {
    const double rowRatio = sampleRatio(sh, th);
    const double columnRatio = sampleRatio(sw, tw);
    for (uint32_t i = 0; i < th; ++i) {
        const uint8_t* srow = source + sampledIndex(i, rowRatio) * sourceStride;
        uint8_t* trow = target + i * targetStride;
        for (uint32_t j = 0; j < tw; ++j) {
            const uint64_t sc = sampledIndex(j, columnRatio) * 3;
            trow[j * 3] = srow[sc];
            trow[j * 3 + 1] = srow[sc + 1];
            trow[j * 3 + 2] = srow[sc + 2];
        }
    }
}

inline void sampleNearestMonoByPixel(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride,
                                     uint8_t* target, uint32_t tw, uint32_t th, uint64_t targetStride) {
    const double rowRatio = sampleRatio(sh, th);
    const double columnRatio = sampleRatio(sw, tw);
    for (uint32_t i = 0; i < th; ++i) {
        const uint8_t* srow = source + sampledIndex(i, rowRatio) * sourceStride;
        uint8_t* trow = target + i * targetStride;
        for (uint32_t j = 0; j < tw; ++j) {
            const auto mask = static_cast<uint8_t>(0x80u >> (j & 7));
            trow[j >> 3] = sourceBit(srow, sampledIndex(j, columnRatio)) ? static_cast<uint8_t>(trow[j >> 3] | mask)
                                                                         : static_cast<uint8_t>(trow[j >> 3] & ~mask);
        }
    }
}

} // namespace detail

inline void sampleNearestColour(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target,
                                uint32_t tw, uint32_t th, uint64_t targetStride) {
    const std::unique_ptr<uint32_t[]> columns = detail::sourceColumns(sw, tw);
    if (!columns) {
        detail::sampleNearestColourByPixel(source, sw, sh, sourceStride, target, tw, th, targetStride);
        return;
    }
    const uint64_t rowBytes = uint64_t(tw) * 3;
    const double rowRatio = detail::sampleRatio(sh, th);
    for (uint32_t i = 0; i < th; ++i) {
        const uint64_t sr = detail::sampledIndex(i, rowRatio);
        uint8_t* trow = target + i * targetStride;
        if (i > 0 && sr == detail::sampledIndex(i - 1, rowRatio)) {
            std::memcpy(trow, trow - targetStride, rowBytes);
            continue;
        }
        const uint8_t* srow = source + sr * sourceStride;
        for (uint32_t j = 0; j < tw; ++j) {
            const uint8_t* pixel = srow + uint64_t(columns[j]) * 3;
            trow[0] = pixel[0];
            trow[1] = pixel[1];
            trow[2] = pixel[2];
            trow += 3;
        }
    }
}

// The same for 1-bit rows, most significant bit first; every target bit is set or cleared.
inline void sampleNearestMono(const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride, uint8_t* target,
                              uint32_t tw, uint32_t th, uint64_t targetStride) {
    const uint32_t wholeBytes = tw / 8;
    const uint32_t lastBits = tw % 8;
    const std::unique_ptr<uint32_t[]> columns = detail::sourceColumns(sw, tw);
    std::unique_ptr<detail::MonoByteRecipe[]> recipes(new (std::nothrow) detail::MonoByteRecipe[wholeBytes]);
    std::unique_ptr<detail::MonoPatterns> patterns(new (std::nothrow) detail::MonoPatterns);
    if (!columns || !recipes || !patterns) {
        detail::sampleNearestMonoByPixel(source, sw, sh, sourceStride, target, tw, th, targetStride);
        return;
    }
    for (uint32_t k = 0; k < wholeBytes; ++k) {
        recipes[k] = detail::monoRecipe(columns.get() + uint64_t(k) * 8, *patterns);
    }
    const auto lastMask = static_cast<uint8_t>(0xFF00u >> lastBits);
    const double rowRatio = detail::sampleRatio(sh, th);
    for (uint32_t i = 0; i < th; ++i) {
        const uint64_t sr = detail::sampledIndex(i, rowRatio);
        uint8_t* trow = target + i * targetStride;
        unsigned last = 0;
        if (i > 0 && sr == detail::sampledIndex(i - 1, rowRatio)) {
            const uint8_t* above = trow - targetStride;
            std::memcpy(trow, above, wholeBytes);
            last = above[wholeBytes];
        } else {
            const uint8_t* srow = source + sr * sourceStride;
            for (uint32_t k = 0; k < wholeBytes; ++k) {
                const detail::MonoByteRecipe& recipe = recipes[k];
                if (recipe.pattern != detail::MonoByteRecipe::kBitByBit) {
                    const unsigned pair = unsigned(srow[recipe.first]) << 8 | srow[recipe.second];
                    trow[k] = patterns->tables[recipe.pattern][(pair << recipe.shift >> 8) & 0xFF];
                } else {
                    trow[k] = static_cast<uint8_t>(detail::monoBitsByColumn(srow, columns.get() + uint64_t(k) * 8, 8));
                }
            }
            if (lastBits != 0) {
                last = detail::monoBitsByColumn(srow, columns.get() + uint64_t(wholeBytes) * 8, lastBits)
                       << (8 - lastBits);
            }
        }
        if (lastBits != 0) {
            trow[wholeBytes] = static_cast<uint8_t>((trow[wholeBytes] & ~lastMask) | (last & lastMask));
        }
    }
}

} // namespace geometry
} // namespace kyvgdi
