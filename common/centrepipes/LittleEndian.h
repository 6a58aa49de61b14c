#pragma once
// The fields of the centre's pipe records: 32- and 64-bit little-endian integers (two's complement for the
// signed ones, the low word of a 64-bit value first) and zero-terminated UTF-16LE texts in fixed-size fields.
// Every function reads or writes exactly the bytes it names; the caller checks the record's size first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace centrepipes {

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

inline void WriteLeInt32(uint8_t* bytes, size_t offset, int32_t value) {
    WriteLe32(bytes, offset, static_cast<uint32_t>(value));
}

inline int64_t ReadLeInt64(const uint8_t* bytes, size_t offset) {
    const uint64_t low = ReadLe32(bytes, offset);
    const uint64_t high = ReadLe32(bytes, offset + 4);
    return static_cast<int64_t>(low | high << 32);
}

inline void WriteLeInt64(uint8_t* bytes, size_t offset, int64_t value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    WriteLe32(bytes, offset, static_cast<uint32_t>(bits));
    WriteLe32(bytes, offset + 4, static_cast<uint32_t>(bits >> 32));
}

// A 32-bit value as its 4 bytes on the wire (the flow number a client writes first, a one-word answer).
inline std::array<uint8_t, 4> Le32Bytes(int32_t value) {
    std::array<uint8_t, 4> bytes{};
    WriteLeInt32(bytes.data(), 0, value);
    return bytes;
}

inline char16_t ReadLeUnit16(const uint8_t* bytes, size_t offset) {
    return static_cast<char16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline void WriteLeUnit16(uint8_t* bytes, size_t offset, char16_t unit) {
    bytes[offset] = static_cast<uint8_t>(unit & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(unit >> 8);
}

// A zero-terminated UTF-16LE text in a field of `units` code units: the text ends at the first zero unit or
// at the field's end.
inline std::u16string ReadLeText16(const uint8_t* bytes, size_t offset, size_t units) {
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = ReadLeUnit16(bytes, offset + 2 * i);
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

// Writes at most units - 1 code units of the text (a longer text is cut) so that the field keeps its
// terminator; the rest of the field is left as it is (records start zeroed).
inline void WriteLeText16(uint8_t* bytes, size_t offset, size_t units, const std::u16string& text) {
    const size_t count = text.size() < units ? text.size() : units - 1;
    for (size_t i = 0; i < count; ++i) {
        WriteLeUnit16(bytes, offset + 2 * i, text[i]);
    }
}

} // namespace centrepipes
