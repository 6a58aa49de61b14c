/*
 * Turns the language-monitor record into six little-endian words and back, with offsets fixed by
 * field order; Decode fills a default record through ReadFrom, which also accepts shorter input.
 */
#include "centrepipes/LMComMessage.h"

#include "centrepipes/LittleEndian.h"

namespace centrepipes {

void LMComMessage::Encode(uint8_t bytes[kLmMessageSize]) const {
    // Six words in a row; the job ID is the one unsigned field.
    const uint32_t words[6] = {static_cast<uint32_t>(command),
                               static_cast<uint32_t>(checkpoint),
                               static_cast<uint32_t>(session),
                               static_cast<uint32_t>(reserved),
                               jobId,
                               static_cast<uint32_t>(result)};
    for (size_t i = 0; i < 6; ++i) {
        WriteLe32(bytes, 4 * i, words[i]);
    }
}

LMComMessage LMComMessage::Decode(const uint8_t bytes[kLmMessageSize]) {
    LMComMessage m;
    m.ReadFrom(bytes, kLmMessageSize);
    return m;
}

void LMComMessage::ReadFrom(const uint8_t* bytes, size_t size) {
    int32_t* signedFields[4] = {&command, &checkpoint, &session, &reserved};
    // Only whole words pass: with size 10, f = 0 and 1 are read, while f = 2 would need 12 bytes,
    // so session keeps its value.
    for (size_t f = 0; f < 4 && (f + 1) * 4 <= size; ++f) {
        *signedFields[f] = ReadLeInt32(bytes, f * 4);
    }
    if (size >= 20) {
        jobId = ReadLe32(bytes, 16);
    }
    if (size >= 24) {
        result = ReadLeInt32(bytes, 20);
    }
}

} // namespace centrepipes
