#pragma once
// Printer blocks of the Lunetra family.
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace lunetra {

class LunCommand {
public:
    // The no-transfer-area block of a face's area text (see NoTransferArea) in a new private-heap buffer that
    // the caller releases; bytes null and length 0 when the text gives no valid area.
    static void getNoTransferAreaCommand(uint8_t** bytes, uint32_t* length, const char* text);
};

} // namespace lunetra
} // namespace raw
} // namespace processor
} // namespace kyvprn
