#include "SwUpdControlRecord.h"

namespace swupdcheck {

std::array<uint8_t, 4> EncodeInt32(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
            static_cast<uint8_t>((bits >> 16) & 0xFF), static_cast<uint8_t>((bits >> 24) & 0xFF)};
}

int32_t DecodeInt32(const uint8_t* bytes) {
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                          (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(bits);
}

std::array<uint8_t, kSwUpdControlRecordSize> SwUpdControlRecord::Encode() const {
    std::array<uint8_t, kSwUpdControlRecordSize> bytes{};
    const int32_t fields[3] = {command, argument, result};
    for (size_t i = 0; i < 3; ++i) {
        const std::array<uint8_t, 4> field = EncodeInt32(fields[i]);
        for (size_t b = 0; b < 4; ++b) {
            bytes[i * 4 + b] = field[b];
        }
    }
    return bytes;
}

SwUpdControlRecord SwUpdControlRecord::Decode(const uint8_t* bytes) {
    SwUpdControlRecord record;
    record.command = DecodeInt32(bytes);
    record.argument = DecodeInt32(bytes + 4);
    record.result = DecodeInt32(bytes + 8);
    return record;
}

} // namespace swupdcheck
