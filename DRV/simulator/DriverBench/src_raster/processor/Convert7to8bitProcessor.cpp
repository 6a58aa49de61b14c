#include "processor/Convert7to8bitProcessor.h"

#include "infra/Trace.h"

#include <cstring>

namespace kyvgdi {

namespace {
// One group: the 7 packed bytes at k (a big-endian stream of eight 7-bit values; k[7] is read and ignored)
// to 8 bytes at out, each value shifted left by one.
inline void unpackGroup(const uint8_t* k, uint8_t* out) {
    uint64_t v;
    std::memcpy(&v, k, 8);
    v = __builtin_bswap64(v); // k[0] in the top byte: value 0 in bits 63..57, value 7 in bits 14..8
    // Values 0..3 (28 bits) in the low half, values 4..7 in the high half; then each half's four 7-bit fields
    // are moved to the top of their bytes at once.
    const uint64_t x = (v >> 36) | (((v >> 8) & 0xFFFFFFFu) << 32);
    const uint64_t bytes = ((x >> 20) & 0x000000FE000000FEu) | ((x >> 5) & 0x0000FE000000FE00u) |
                           ((x << 10) & 0x00FE000000FE0000u) | ((x << 25) & 0xFE000000FE000000u);
    // Dot i in byte i (written one by one, merged into one store by the compiler).
    out[0] = static_cast<uint8_t>(bytes);
    out[1] = static_cast<uint8_t>(bytes >> 8);
    out[2] = static_cast<uint8_t>(bytes >> 16);
    out[3] = static_cast<uint8_t>(bytes >> 24);
    out[4] = static_cast<uint8_t>(bytes >> 32);
    out[5] = static_cast<uint8_t>(bytes >> 40);
    out[6] = static_cast<uint8_t>(bytes >> 48);
    out[7] = static_cast<uint8_t>(bytes >> 56);
}
} // namespace

bool Convert7to8bitProcessor::unpackPlane(uint8_t* plane, uint64_t count) {
    if (plane == nullptr) {
        return count == 0;
    }
    const uint64_t packed = count * 7 / 8;
    const uint64_t groups = (packed + 6) / 7;
    // Dots past the last group have no packed value: they are 0.
    if (groups * 8 < count) {
        std::memset(plane + groups * 8, 0, count - groups * 8);
    }
    // In place from the last group down: group g reads bytes 7g..7g+6 before it writes 8g..8g+7, and every
    // lower group reads below 7g, so nothing is overwritten before it is read.
    uint64_t g = groups;
    while (g > 0 && (g * 7 > packed || g * 8 > count)) {
        --g;
        uint8_t k[8] = {};
        for (int i = 0; i < 7; ++i) {
            const uint64_t at = g * 7 + i;
            k[i] = at < packed ? plane[at] : 0;
        }
        uint8_t out[8];
        unpackGroup(k, out);
        for (int i = 0; i < 8 && g * 8 + i < count; ++i) {
            plane[g * 8 + i] = out[i];
        }
    }
    // Whole groups: the 8 bytes read at 7g end before 8g + 8 <= count.
    while (g > 0) {
        --g;
        uint8_t out[8];
        unpackGroup(plane + g * 7, out);
        std::memcpy(plane + g * 8, out, 8);
    }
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
