/*
 * Packs the three fields of the software-update control record into 12 bytes and unpacks them
 * again.
 */
#include "centrepipes/SwUpdControlRecord.h"

#include "centrepipes/LittleEndian.h"

namespace centrepipes {

std::array<uint8_t, kSwUpdControlRecordSize> SwUpdControlRecord::Encode() const {
    std::array<uint8_t, kSwUpdControlRecordSize> bytes{};
    WriteLeInt32(bytes.data(), 0, command);
    WriteLeInt32(bytes.data(), 4, argument);
    WriteLeInt32(bytes.data(), 8, result);
    return bytes;
}

// Takes no size, so the caller must supply 12 readable bytes; the last field covers bytes 8 to 11.
SwUpdControlRecord SwUpdControlRecord::Decode(const uint8_t* bytes) {
    SwUpdControlRecord record;
    record.command = ReadLeInt32(bytes, 0);
    record.argument = ReadLeInt32(bytes, 4);
    record.result = ReadLeInt32(bytes, 8);
    return record;
}

} // namespace centrepipes
