#include "Text.h"

#include "digest/Ripemd160.h"

#include <cstdlib>
#include <cwchar>

namespace kyvcore {

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a Base64 character, -1 for any other character.
int base64Value(char c) {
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
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

std::u16string fromMultiByte(const char* text) {
    if (text == nullptr) {
        return std::u16string();
    }
    const size_t count = std::char_traits<char>::length(text);
    std::u16string wide(count, u'#');
    std::mbstate_t state{};
    const char* at = text;
    const char* const end = text + count;
    for (size_t unit = 0; unit < count && at < end; ++unit) {
        wchar_t c = 0;
        const size_t used = std::mbrtowc(&c, at, static_cast<size_t>(end - at), &state);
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
    for (const char16_t* unit = text; unit != nullptr && *unit != 0; ++unit) {
        message.push_back(static_cast<char>(*unit & 0xFF));
        message.push_back(static_cast<char>(*unit >> 8));
    }
    digest::Ripemd160Digest hash;
    digest::Ripemd160(message.data(), message.size(), &hash);
    return hash;
}

std::string base64Encode(const uint8_t* bytes, size_t count) {
    std::string text;
    text.reserve((count + 2) / 3 * 4);
    for (size_t i = 0; i < count; i += 3) {
        const size_t left = count - i;
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (left > 2 ? uint32_t(bytes[i + 2]) : 0);
        text.push_back(kBase64Alphabet[(group >> 18) & 63]);
        text.push_back(kBase64Alphabet[(group >> 12) & 63]);
        text.push_back(left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? kBase64Alphabet[group & 63] : '=');
    }
    return text;
}

std::string base64Decode(const std::string& text) {
    std::string bytes;
    uint32_t group = 0;
    int filled = 0;
    for (char c : text) {
        const int value = base64Value(c);
        if (value < 0) {
            break; // '=', a line break or any other character ends the data
        }
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++filled == 4) {
            bytes.push_back(static_cast<char>((group >> 16) & 0xFF));
            bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
            bytes.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            filled = 0;
        }
    }
    if (filled == 2) {
        bytes.push_back(static_cast<char>((group >> 4) & 0xFF));
    } else if (filled == 3) {
        bytes.push_back(static_cast<char>((group >> 10) & 0xFF));
        bytes.push_back(static_cast<char>((group >> 2) & 0xFF));
    }
    return bytes;
}

} // namespace kyvcore
