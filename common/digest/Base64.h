#pragma once
// Base64 of the standard alphabet (RFC 4648), "=" padding and no line breaks, as the suite codes binary data
// in texts: the base library's C interface and the device library's service commands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace digest {

class Base64 {
public:
    // The encoded text of size bytes (empty for size 0 or null data).
    static std::string Encode(const uint8_t* data, size_t size);

    // Length of the encoded text, without terminator: 4 * ceil(size / 3).
    static uint64_t EncodedLength(uint64_t size);

    // The bytes of a zero-terminated text, read up to its terminator, its first "=" or its first character
    // outside the alphabet, whichever comes first; a last group of n characters (n = 2 or 3) gives n - 1
    // bytes and a lone character none. Never reads past the terminator. Null text: nothing.
    static std::vector<uint8_t> Decode(const char* text);

    // Upper bound of the decoded size of a text of that many characters: (3 * length + 3) / 4.
    static uint64_t DecodedBound(uint64_t length);
};

} // namespace digest
