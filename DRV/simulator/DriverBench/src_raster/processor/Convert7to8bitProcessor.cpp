#include "processor/Convert7to8bitProcessor.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"

#include <cstring>

namespace kyvgdi {

bool Convert7to8bitProcessor::unpackPlane(uint8_t* plane, uint64_t count) {
    auto* work = static_cast<uint8_t*>(Allocator::alloc(count));
    if (work == nullptr) {
        return false;
    }
    const uint64_t packed = count * 7 / 8;
    // Whole groups (7 bytes in, 8 out, both inside) without the bounds checks of the last group.
    uint64_t g = 0;
    for (; g * 7 + 7 <= packed && g * 8 + 8 <= count; ++g) {
        const uint8_t* k = plane + g * 7;
        uint8_t* out = work + g * 8;
        out[0] = static_cast<uint8_t>(k[0] & 0xFE);
        out[1] = static_cast<uint8_t>(((k[1] >> 1) & 0x7E) | k[0] << 7);
        out[2] = static_cast<uint8_t>(((k[2] >> 2) & 0x3E) | k[1] << 6);
        out[3] = static_cast<uint8_t>(((k[3] >> 3) & 0x1E) | k[2] << 5);
        out[4] = static_cast<uint8_t>(((k[4] >> 4) & 0x0E) | k[3] << 4);
        out[5] = static_cast<uint8_t>(((k[5] >> 5) & 0x06) | k[4] << 3);
        out[6] = static_cast<uint8_t>(((k[6] >> 6) & 0x02) | k[5] << 2);
        out[7] = static_cast<uint8_t>(k[6] << 1);
    }
    for (; g * 7 < packed; ++g) {
        uint8_t k[7];
        for (int i = 0; i < 7; ++i) {
            const uint64_t at = g * 7 + i;
            k[i] = at < packed ? plane[at] : 0;
        }
        const uint8_t out[8] = {static_cast<uint8_t>(k[0] & 0xFE),
                                static_cast<uint8_t>(((k[1] >> 1) & 0x7E) | k[0] << 7),
                                static_cast<uint8_t>(((k[2] >> 2) & 0x3E) | k[1] << 6),
                                static_cast<uint8_t>(((k[3] >> 3) & 0x1E) | k[2] << 5),
                                static_cast<uint8_t>(((k[4] >> 4) & 0x0E) | k[3] << 4),
                                static_cast<uint8_t>(((k[5] >> 5) & 0x06) | k[4] << 3),
                                static_cast<uint8_t>(((k[6] >> 6) & 0x02) | k[5] << 2),
                                static_cast<uint8_t>(k[6] << 1)};
        for (int i = 0; i < 8 && g * 8 + i < count; ++i) {
            work[g * 8 + i] = out[i];
        }
    }
    std::memcpy(plane, work, count);
    Allocator::desalloc(work);
    return true;
}

bool Convert7to8bitProcessor::process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) {
    trace("[KYVERN UNIDRIVER][Convert7to8bitProcessor::process]\r\n");
    if (memory == nullptr || media == nullptr || !media->isValid() || memory->getSize() != media->rgbSize) {
        return false;
    }
    bool ok = true;
    for (int p = 0; p < 3; ++p) {
        ok = unpackPlane(memory->getPointer(p * media->pixelCount), media->pixelCount) && ok;
    }
    return ok && processNext(dataManager, memory, media);
}

} // namespace kyvgdi
