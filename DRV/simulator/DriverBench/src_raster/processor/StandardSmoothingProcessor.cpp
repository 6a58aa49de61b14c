/*
 * Applies a 5 x 5 filter to each colour plane that strengthens a dot's difference from its
 * surroundings, then runs the rest of the chain. Results collect in a work buffer and are copied
 * back at the end, so that every window sees unfiltered neighbours. The chain continues even when
 * the store doesn't fit the media, but the result is then false.
 */
#include "processor/StandardSmoothingProcessor.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"

#include <cstring>
#include <vector>

namespace kyvgdi {

bool StandardSmoothingProcessor::smoothPlane(uint8_t* plane, uint32_t lines, uint32_t positions) {
    const uint64_t count = static_cast<uint64_t>(lines) * positions;
    auto* work = static_cast<uint8_t*>(Allocator::alloc(count));
    if (work == nullptr) {
        return false;
    }
    // The copy supplies the two outermost lines and positions on each side, which have no full
    // window, and the whole plane if it is under five either way.
    std::memcpy(work, plane, count);
    if (lines >= 5 && positions >= 5) {
        // The kernel is 50 x centre minus the sum of the 5 x 5 window: sums of five lines per position,
        // then of five positions.
        std::vector<int> across(positions);
        for (uint32_t l = 2; l + 2 < lines; ++l) {
            const uint8_t* rows[5];
            for (int k = 0; k < 5; ++k) {
                rows[k] = plane + static_cast<uint64_t>(l - 2 + k) * positions;
            }
            for (uint32_t c = 0; c < positions; ++c) {
                across[c] = rows[0][c] + rows[1][c] + rows[2][c] + rows[3][c] + rows[4][c];
            }
            uint8_t* out = work + static_cast<uint64_t>(l) * positions;
            int window = across[0] + across[1] + across[2] + across[3] + across[4];
            for (uint32_t c = 2; c + 2 < positions; ++c) {
                if (c > 2) {
                    // Slides the window by one position: at c = 3 it gains across[5] and loses
                    // across[0].
                    window += across[c + 2] - across[c - 3];
                }
                // This equals twice the centre minus the window's mean, so flat areas keep their
                // value. A 200 among 24 dots of 100 gives (10000 - 2600) / 25 = 296, which is why
                // the result is clamped to 0..255.
                int value = (50 * rows[2][c] - window) / 25;
                out[c] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
            }
        }
    }
    std::memcpy(plane, work, count);
    Allocator::desalloc(work);
    return true;
}

bool StandardSmoothingProcessor::process(IGDataManager* dataManager, IGDataMemoryManager* memory,
                                         MediaDefinition* media) {
    trace("[KYVERN UNIDRIVER][StandardSmoothingProcessor::process]\r\n");
    bool ok = memory != nullptr && media != nullptr && media->isValid() && memory->getSize() == media->rgbSize;
    if (ok) {
        for (int p = 0; p < 3; ++p) {
            // A plane whose work buffer cannot be had stays as it is.
            smoothPlane(memory->getPointer(p * media->pixelCount), media->width, media->height);
        }
    }
    const bool rest = processNext(dataManager, memory, media);
    return ok && rest;
}

} // namespace kyvgdi
