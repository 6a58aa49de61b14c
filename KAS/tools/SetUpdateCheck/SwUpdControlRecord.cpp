/*
 * Turns 32-bit values into four little-endian bytes and back through the centrepipes helpers;
 * decoding needs four readable bytes.
 */
#include "SwUpdControlRecord.h"

#include "centrepipes/LittleEndian.h"

namespace swupdcheck {

std::array<uint8_t, 4> EncodeInt32(int32_t value) {
    return centrepipes::Le32Bytes(value);
}

int32_t DecodeInt32(const uint8_t* bytes) {
    return centrepipes::ReadLeInt32(bytes, 0);
}

} // namespace swupdcheck
