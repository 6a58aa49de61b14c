#include "parser/Resizers.h"

#include "infra/Allocator.h"
#include "infra/MediaDefinition.h"
#include "infra/Trace.h"

namespace kyvgdi {
namespace {
uint64_t colourStride(uint64_t w) {
    return (w * 3 + 3) & ~uint64_t(3);
}
uint64_t monoStride(uint64_t w) {
    return ((w + 31) >> 3) & ~uint64_t(3);
}

bool checkTarget(const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t** result, uint32_t tw, uint32_t th) {
    return source != nullptr && result != nullptr && sw != 0 && sh != 0 && tw != 0 && th != 0 &&
           static_cast<uint64_t>(tw) * th <= MediaDefinition::kMaxPixels;
}
} // namespace

bool resize_nearest_neighbour_color(const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t** result, uint32_t tw,
                                    uint32_t th) {
    trace("[KYVERN UNIDRIVER][resize_nearest_neighbour_color] (24bpp) ptr:%p srcW:%lu srcH:%lu dstW:%lu dstH:%lu\r\n",
          source, sw, sh, tw, th);
    if (!checkTarget(source, sw, sh, result, tw, th)) {
        return false;
    }
    const uint64_t sStride = colourStride(sw);
    const uint64_t tStride = colourStride(tw);
    auto* out = static_cast<uint8_t*>(Allocator::alloc(tStride * th));
    if (out == nullptr) {
        return false;
    }
    const double rowRatio = double(sh) / double(th);
    const double columnRatio = double(sw) / double(tw);
    for (uint32_t i = 0; i < th; ++i) {
        const uint64_t sr = static_cast<uint64_t>(i * rowRatio);
        const uint8_t* srow = source + sr * sStride;
        uint8_t* trow = out + i * tStride;
        for (uint32_t j = 0; j < tw; ++j) {
            const uint64_t sc = static_cast<uint64_t>(j * columnRatio);
            trow[j * 3] = srow[sc * 3];
            trow[j * 3 + 1] = srow[sc * 3 + 1];
            trow[j * 3 + 2] = srow[sc * 3 + 2];
        }
    }
    *result = out;
    return true;
}

bool resize_nearest_neighbour_mono(const uint8_t* source, uint32_t sw, uint32_t sh, uint8_t** result, uint32_t tw,
                                   uint32_t th) {
    trace("[KYVERN UNIDRIVER][resize_nearest_neighbour_mono] (1bpp) ptr:%p srcW:%lu srcH:%lu dstW:%lu dstH:%lu\r\n",
          source, sw, sh, tw, th);
    if (!checkTarget(source, sw, sh, result, tw, th)) {
        return false;
    }
    const uint64_t sStride = monoStride(sw);
    const uint64_t tStride = monoStride(tw);
    auto* out = static_cast<uint8_t*>(Allocator::alloc(tStride * th));
    if (out == nullptr) {
        return false;
    }
    const double rowRatio = double(sh) / double(th);
    const double columnRatio = double(sw) / double(tw);
    for (uint32_t i = 0; i < th; ++i) {
        const uint64_t sr = static_cast<uint64_t>(i * rowRatio);
        const uint8_t* srow = source + sr * sStride;
        uint8_t* trow = out + i * tStride;
        for (uint32_t j = 0; j < tw; ++j) {
            const uint64_t sc = static_cast<uint64_t>(j * columnRatio);
            const bool bit = (srow[sc >> 3] & (0x80u >> (sc & 7))) != 0;
            const auto mask = static_cast<uint8_t>(0x80u >> (j & 7));
            trow[j >> 3] = bit ? static_cast<uint8_t>(trow[j >> 3] | mask) : static_cast<uint8_t>(trow[j >> 3] & ~mask);
        }
    }
    *result = out;
    return true;
}

} // namespace kyvgdi
