/*
 * Shrinks each of the three colour planes from eight to seven bits a dot, dropping the lowest bit,
 * and then runs the rest of the chain. The work is done in place from the first group up. The
 * store keeps its size, so bytes beyond the packed data are left over from the unpacked plane.
 */
#include "processor/Convert8to7bitProcessor.h"

#include "infra/Trace.h"

namespace kyvgdi {

void Convert8to7bitProcessor::packPlane(uint8_t* plane, uint64_t count) {
    // Whole groups (8 bytes in, 7 out) without the bounds checks of the last group.
    uint64_t g = 0;
    // Going upwards is what makes this work in place: group g is read into n before 7g..7g+6 are
    // written, and those bytes lie below every later group.
    for (; g * 8 + 8 <= count; ++g) {
        const uint8_t* in = plane + g * 8;
        uint8_t n[8];
        for (int i = 0; i < 8; ++i) {
            n[i] = static_cast<uint8_t>(in[i] >> 1);
        }
        uint8_t* out = plane + g * 7;
        // Each output byte joins the rest of one value to the top of the next; the cast drops bits
        // already stored. An input of 0, 0x80 gives n[1] = 0x40, whose top bit becomes bit 0 of
        // out[0].
        out[0] = static_cast<uint8_t>(n[0] << 1 | n[1] >> 6);
        out[1] = static_cast<uint8_t>(n[1] << 2 | n[2] >> 5);
        out[2] = static_cast<uint8_t>(n[2] << 3 | n[3] >> 4);
        out[3] = static_cast<uint8_t>(n[3] << 4 | n[4] >> 3);
        out[4] = static_cast<uint8_t>(n[4] << 5 | n[5] >> 2);
        out[5] = static_cast<uint8_t>(n[5] << 6 | n[6] >> 1);
        out[6] = static_cast<uint8_t>(n[6] << 7 | n[7]);
    }
    // Runs at most once, for a count that is no multiple of eight; absent dots count as 0. With 10
    // dots, g is 1 and only bytes 7..9 are written.
    for (; g * 8 < count; ++g) {
        uint8_t n[8];
        for (int i = 0; i < 8; ++i) {
            const uint64_t at = g * 8 + i;
            n[i] = at < count ? static_cast<uint8_t>(plane[at] >> 1) : 0;
        }
        const uint8_t out[7] = {
            static_cast<uint8_t>(n[0] << 1 | n[1] >> 6), static_cast<uint8_t>(n[1] << 2 | n[2] >> 5),
            static_cast<uint8_t>(n[2] << 3 | n[3] >> 4), static_cast<uint8_t>(n[3] << 4 | n[4] >> 3),
            static_cast<uint8_t>(n[4] << 5 | n[5] >> 2), static_cast<uint8_t>(n[5] << 6 | n[6] >> 1),
            static_cast<uint8_t>(n[6] << 7 | n[7])};
        // Group g writes bytes 7g..7g+6, all below the next group's first byte 8g+8.
        for (int i = 0; i < 7 && g * 7 + i < count; ++i) {
            plane[g * 7 + i] = out[i];
        }
    }
}

bool Convert8to7bitProcessor::process(IGDataManager* dataManager, IGDataMemoryManager* memory, MediaDefinition* media) {
    trace("[KYVERN UNIDRIVER][Convert8to7bitProcessor::process]\r\n");
    // packPlane checks neither its pointer nor the plane's length, so these tests must come first.
    if (memory == nullptr || media == nullptr || !media->isValid() || memory->getSize() != media->rgbSize) {
        return false;
    }
    for (int p = 0; p < 3; ++p) {
        packPlane(memory->getPointer(p * media->pixelCount), media->pixelCount);
    }
    return processNext(dataManager, memory, media);
}

} // namespace kyvgdi
