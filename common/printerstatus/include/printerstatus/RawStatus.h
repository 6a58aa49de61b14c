#pragma once
// The 32 raw status bytes a printer reports, and the constants of the status buffer that carries them.
#include <array>
#include <cstddef>
#include <cstdint>

namespace printerstatus {

// Raw status bytes 0 to 15 always come from the printer; bytes 16 to 31 are up to four chained extension words,
// zero when the printer sent fewer.
constexpr size_t kRawStatusSize = 32;
using RawStatus = std::array<uint8_t, kRawStatusSize>;

// Size of the status buffer every reader hands to the printer link (cleared to zero before each read).
constexpr size_t kStatusBufferSize = 4096;

// Text the printer link writes at the start of a receive or status buffer when a read times out. Not a printer
// reply: the readers test for it to tell a silent printer from a broken link.
constexpr const char* kTimeOutText = "Time out";

// Bits of the raw status that the status parse and the claim logic read.
constexpr size_t kExtensionFlagByte = 0;     // byte 0 ...
constexpr uint8_t kExtensionFlagMask = 0x08; // ... bit 3: an extension word follows the session field
constexpr uint8_t kNextExtensionMask = 0x80; // bit 7 of an extension word's first byte: a further word follows
constexpr size_t kClaimFlagByte = 4;         // byte 4 ...
constexpr uint8_t kClaimFlagMask = 0x80;     // ... bit 7: the printer is claimed
constexpr size_t kMaxExtensionWords = 4;

// True when the printer shows itself claimed (bit 7 of raw byte 4).
inline bool IsClaimFlagSet(const RawStatus& raw) {
    return (raw[kClaimFlagByte] & kClaimFlagMask) != 0;
}

} // namespace printerstatus
