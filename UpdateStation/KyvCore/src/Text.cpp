/*
 * Converts text between 8-bit, UTF-16, hexadecimal and Base64 forms, splits it, and hashes wide
 * text. toNarrow and toWide work unit by unit without regard to any character set, while
 * fromMultiByte depends on the current C locale. Digest and Base64 work is passed on to the digest
 * classes.
 */
#include "Text.h"

#include "digest/Base64.h"
#include "digest/Ripemd160.h"

#include <cstdlib>
#include <cwchar>

namespace kyvcore {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        // After a separator at the very end, start equals text.size(), where find and substr are
        // still valid and give the empty last piece.
        start = at + 1;
    }
}

std::string toNarrow(const std::u16string& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t unit : text) {
        narrow.push_back(static_cast<char>(unit & 0xFF));
    }
    return narrow;
}

std::string toNarrow(const char16_t* text) {
    return text == nullptr ? std::string() : toNarrow(std::u16string(text));
}

std::u16string toWide(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) {
        // The step through unsigned char prevents sign extension where char is signed: 0xE9
        // becomes 0x00E9, not 0xFFE9.
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

std::u16string fromMultiByte(const char* text) {
    if (text == nullptr) {
        return std::u16string();
    }
    const size_t count = std::char_traits<char>::length(text);
    // One unit per byte is the upper bound. A character of two bytes fills one unit, so one '#'
    // then remains at the end of the result.
    std::u16string wide(count, u'#');
    std::mbstate_t state{};
    const char* at = text;
    const char* const end = text + count;
    for (size_t unit = 0; unit < count && at < end; ++unit) {
        wchar_t c = 0;
        const size_t used = std::mbrtowc(&c, at, static_cast<size_t>(end - at), &state);
        // An invalid (-1) or incomplete (-2) sequence ends the conversion, and the units from
        // there on keep their '#'.
        if (used == 0 || used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            break;
        }
        wide[unit] = static_cast<char16_t>(c);
        at += used;
    }
    return wide;
}

void toHex(char* out, const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < 2 * count + 1; ++i) {
        out[i] = 0;
    }
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

std::array<uint8_t, 20> ripemd160OfWide(const char16_t* text) {
    std::string message;
    // Each unit goes in low byte first, so the digest does not depend on the host's byte order.
    // Null hashes like an empty text.
    for (const char16_t* unit = text; unit != nullptr && *unit != 0; ++unit) {
        message.push_back(static_cast<char>(*unit & 0xFF));
        message.push_back(static_cast<char>(*unit >> 8));
    }
    digest::Ripemd160Digest hash;
    digest::Ripemd160(message.data(), message.size(), &hash);
    return hash;
}

std::string base64Encode(const uint8_t* bytes, size_t count) {
    return digest::Base64::Encode(bytes, count);
}

std::string base64Decode(const std::string& text) {
    const std::vector<uint8_t> bytes = digest::Base64::Decode(text.c_str());
    return std::string(bytes.begin(), bytes.end());
}

} // namespace kyvcore
