#pragma once
// The fields of the centre's binary records and pipe prefixes: 32-bit little-endian integers and zero-terminated
// UTF-16LE texts in fixed-size fields.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Tarn {

inline uint32_t ReadLe32(const uint8_t* bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

inline int32_t ReadLeInt32(const uint8_t* bytes, size_t offset) {
    return static_cast<int32_t>(ReadLe32(bytes, offset));
}

inline void WriteLe32(uint8_t* bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A zero-terminated UTF-16LE text in a field of `units` code units (cut at the field's end).
inline std::u16string ReadLeText16(const uint8_t* bytes, size_t offset, size_t units) {
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = static_cast<char16_t>(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

} // namespace Tarn
