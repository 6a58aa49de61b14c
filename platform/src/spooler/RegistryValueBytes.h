#pragma once
// Registry value bytes as the designed platform returns them.
#include "platform/Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace spooler {

inline std::vector<uint8_t> StringValueBytes(const std::string& text) {
    return Utf16ToBytes(Utf8ToUtf16(text), true);
}

inline std::vector<uint8_t> DwordValueBytes(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// The text of a stored string value (up to its first zero unit).
inline std::string StringFromValueBytes(const std::vector<uint8_t>& bytes) {
    return Utf16ToUtf8(BytesToUtf16(bytes.data(), bytes.size()));
}

} // namespace spooler
} // namespace platform
