/*
 * Changes a 1-bit store from a continuous bit stream to rows that each start on a four-byte
 * boundary. It takes a copy of the stream, reallocates the store at the padded size and lays the
 * rows out from the copy. Later processors in the chain therefore see a store of height x stride
 * bytes.
 */
#include "processor/RasterToMonoBmpProcessor.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"

#include <cstring>

namespace kyvgdi {

bool RasterToMonoBmpProcessor::process(IGDataManager* dataManager, IGDataMemoryManager* memory,
                                       MediaDefinition* media) {
    trace("[KYVERN UNIDRIVER][RasterToMonoBmpProcessor::process]\r\n");
    if (dataManager == nullptr || memory == nullptr || media == nullptr || !media->isValid() ||
        memory->getSize() != media->monoStoreSize()) {
        return false;
    }
    const uint64_t width = dataManager->getWidth();
    const uint64_t height = dataManager->getHeight();
    uint8_t* source = memory->copy();
    if (source == nullptr) {
        return false;
    }
    const uint64_t stride = ((width + 31) >> 3) & ~uint64_t(3);
    if (!memory->allocate(height * stride, 0)) {
        Allocator::desalloc(source);
        return false;
    }
    uint8_t* target = memory->getPointer(0);
    // Rows that fill whole bytes can be copied: a width of 1016 takes 127 bytes of a 128-byte row.
    if (width % 8 == 0) {
        for (uint64_t row = 0; row < height; ++row) {
            std::memcpy(target + row * stride, source + row * (width / 8), width / 8);
        }
    } else {
        for (uint64_t row = 0; row < height; ++row) {
            uint8_t* out = target + row * stride;
            for (uint64_t column = 0; column < width; ++column) {
                // Otherwise rows start in mid-byte: at width 1013, row 1 begins at bit 1013, which
                // is byte 126, shift 2. Only set bits are written, so the target must start out as
                // zeros.
                const uint64_t bit = row * width + column;
                if ((source[bit >> 3] >> (7 - (bit & 7))) & 1) {
                    out[column >> 3] = static_cast<uint8_t>(out[column >> 3] | (0x80u >> (column & 7)));
                }
            }
        }
    }
    Allocator::desalloc(source);
    return processNext(dataManager, memory, media);
}

} // namespace kyvgdi
