/*
 * Scales colour and 1-bit rasters to a requested size by nearest-neighbour sampling. Both
 * functions run the same steps: check the arguments, work out the padded row lengths, allocate the
 * target, clear the row ends and let the geometry helpers sample the dots. The result pointer is
 * set only on success, so after a false return it holds what the caller put there.
 */
#include "parser/Resizers.h"

#include "infra/Allocator.h"
#include "infra/CardGeometry.h"
#include "infra/MediaDefinition.h"
#include "infra/Trace.h"

namespace kyvgdi {
namespace {
// Rejects null pointers and zero sizes, and limits the target to kMaxPixels. The product is taken
// in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass.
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
    const uint64_t sStride = geometry::colourStride(sw);
    const uint64_t tStride = geometry::colourStride(tw);
    // Every byte is written below (the padding zeroed), so the block need not be filled first.
    auto* out = static_cast<uint8_t*>(Allocator::allocUnfilled(tStride * th));
    if (out == nullptr) {
        return false;
    }
    geometry::clearRowEnds(out, uint64_t(tw) * 3, tStride, th);
    geometry::sampleNearestColour(source, sw, sh, sStride, out, tw, th, tStride);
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
    const uint64_t sStride = geometry::monoStride(sw);
    const uint64_t tStride = geometry::monoStride(tw);
    auto* out = static_cast<uint8_t*>(Allocator::allocUnfilled(tStride * th));
    if (out == nullptr) {
        return false;
    }
    // Clearing starts at byte tw / 8, which for a width of 1013 is byte 126, the one that also
    // holds the last five dots. It must therefore come before the sampling.
    geometry::clearRowEnds(out, tw / 8, tStride, th);
    geometry::sampleNearestMono(source, sw, sh, sStride, out, tw, th, tStride);
    *result = out;
    return true;
}

} // namespace kyvgdi
