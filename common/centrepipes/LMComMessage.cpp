#include "centrepipes/LMComMessage.h"

#include "centrepipes/LittleEndian.h"

namespace centrepipes {

void LMComMessage::Encode(uint8_t bytes[kLmMessageSize]) const {
    WriteLeInt32(bytes, 0, command);
    WriteLeInt32(bytes, 4, checkpoint);
    WriteLeInt32(bytes, 8, session);
    WriteLeInt32(bytes, 12, reserved);
    WriteLe32(bytes, 16, jobId);
    WriteLeInt32(bytes, 20, result);
}

LMComMessage LMComMessage::Decode(const uint8_t bytes[kLmMessageSize]) {
    LMComMessage m;
    m.ReadFrom(bytes, kLmMessageSize);
    return m;
}

void LMComMessage::ReadFrom(const uint8_t* bytes, size_t size) {
    int32_t* signedFields[4] = {&command, &checkpoint, &session, &reserved};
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
