#pragma once
// The status trailer's layout, as offsets from its first byte (the byte after the text's NUL): two leading
// bytes, the status block (length byte 0x10, 16 status bytes), the session block (length byte 0x02, the
// session big-endian), then extension blocks (length byte 0x04, 4 status bytes each) up to a zero length byte.
#include <cstddef>
#include <cstdint>

namespace printerstatus {

constexpr size_t kStatusLengthOffset = 2;
constexpr uint8_t kStatusLength = 0x10;
constexpr size_t kStatusBytesOffset = 3;
constexpr size_t kStatusBytes = 16;
constexpr size_t kSessionLengthOffset = 19;
constexpr uint8_t kSessionLength = 0x02;
constexpr size_t kSessionOffset = 20;
constexpr size_t kFirstExtensionOffset = 22;
constexpr uint8_t kExtensionLength = 0x04;
constexpr size_t kExtensionStride = 1 + kExtensionLength;

} // namespace printerstatus
