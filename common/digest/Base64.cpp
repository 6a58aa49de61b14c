/*
 * Converts between bytes and Base64 text by collecting 24 bits at a time in a 32-bit group: three
 * bytes on one side, four 6-bit characters on the other. Encode pads an incomplete last group with
 * "=", while Decode simply stops there and works out the remaining bytes from the number of
 * characters it has collected.
 */
#include "Base64.h"

namespace digest {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for any other byte.
int SextetOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

std::string Base64::Encode(const uint8_t* data, size_t size) {
    std::string text;
    if (data == nullptr || size == 0) {
        return text;
    }
    text.reserve(static_cast<size_t>(EncodedLength(size)));
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // The first byte goes to the top of the 24 bits: "Man" is 0x4D616E, which splits into 19,
        // 22, 5, 46 and gives "TWFu".
        uint32_t group = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(kAlphabet[(group >> 6) & 0x3F]);
        text.push_back(kAlphabet[group & 0x3F]);
    }
    size_t rest = size - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: a lone "M" is 0x4D0000, giving 19 and 16, so "TQ==".
        uint32_t group = uint32_t(data[i]) << 16;
        if (rest == 2) {
            group |= uint32_t(data[i + 1]) << 8;
        }
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        text.push_back('=');
    }
    return text;
}

uint64_t Base64::EncodedLength(uint64_t size) {
    // Adding 2 rounds the division up: 4 bytes give 4 * (6 / 3) = 8 characters.
    return 4 * ((size + 2) / 3);
}

std::vector<uint8_t> Base64::Decode(const char* text) {
    std::vector<uint8_t> bytes;
    if (text == nullptr) {
        return bytes;
    }
    uint32_t group = 0;
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        int sextet = SextetOf(static_cast<unsigned char>(*p));
        if (sextet < 0) {
            break; // "=" padding, a line break or anything else ends the text
        }
        group = (group << 6) | static_cast<uint32_t>(sextet);
        if (++count == 4) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    if (count >= 2) {
        // Moves a short group to where a full one would have its bits: "TQ" collects 0x4D0, and
        // the shift by 12 makes it 0x4D0000, whose top byte is "M".
        group <<= 6 * (4 - count);
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (count == 3) {
            bytes.push_back(static_cast<uint8_t>(group >> 8));
        }
    }
    return bytes;
}

uint64_t Base64::DecodedBound(uint64_t length) {
    // Rounded up, so it may exceed the real size: 2 characters give 9 / 4 = 2, though Decode
    // yields 1 byte.
    return (3 * length + 3) / 4;
}

} // namespace digest
