/*
 * Decodes a printer status, from a binary frame or from hexadecimal text, into the same four
 * words, extension words and session number, and answers questions about them with bit masks. Text
 * in the legacy layout is first read as it stands and then rearranged, so the masks in isReady,
 * hasWarning and hasError serve both layouts. Input that fails the opening checks leaves the
 * earlier values in place.
 */
#include "KyvHwStatus.h"

#include "Connection.h"
#include "Logging.h"

#include <cstdlib>
#include <cstring>

namespace kyvio {

namespace {

constexpr size_t kMinFrame = 21;
constexpr uint8_t kWordBlock = 16;
constexpr uint8_t kSessionBlock = 2;
constexpr uint8_t kExtensionBlock = 4;
constexpr size_t kMinText = 32;

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The hexadecimal number at the start of up to `count` characters, stopping at the first that is not a digit.
uint32_t hexGroup(const char* text, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) {
            break;
        }
        // Digits are not padded to the full group: "1A" gives 0x1A, not 0x1A000000.
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

bool bit(uint32_t word, int n) {
    return (word >> n) & 1u;
}

} // namespace

bool KyvHwStatus::refresh(Connection* connection) {
    return connection != nullptr && connection->readStatus(this, false);
}

bool KyvHwStatus::isReady() const {
    // Bit 19 of the first extension word gates the laminator's busy bits 18, 19 and 22 in the
    // second; without it they are ignored.
    const bool laminatorBusy = bit(ext[0], 19) && (ext[1] & 0x004C0000u) != 0;
    return !hasError() && !hasWarning() && !bit(info, 1) && !bit(info, 5) && !laminatorBusy;
}

bool KyvHwStatus::hasWarning() const {
    return (warning & 0x091F8000u) != 0 || (bit(ext[0], 19) && (ext[1] & 0x0000F800u) != 0);
}

bool KyvHwStatus::hasError() const {
    // Error bits 16 to 19 count only when config has bit 6 or 17: error 0x00010000 alone is no
    // error, but with config 0x00020000 it is. Warning bits 20, 21 and 26 count as errors too.
    return (error & 0x2FF00000u) != 0 || (warning & 0x04300000u) != 0 || (ext[1] & 0x000000F8u) != 0 ||
           ((config & 0x00020040u) != 0 && (error & 0x000F0000u) != 0);
}

bool KyvHwStatus::isPrintSession() const {
    return sessionId == 2;
}

// Expects the length byte 16, four big-endian words, the length byte 2, the session in bytes 18
// and 19, and from byte 20 the extensions, or a zero for none. All checks come before the first
// assignment.
bool KyvHwStatus::setData(const uint8_t* data, size_t length) {
    if (data == nullptr || length < kMinFrame || data[0] != kWordBlock || data[17] != kSessionBlock) {
        return false;
    }
    config = bigEndian32(data + 1);
    info = bigEndian32(data + 5);
    warning = bigEndian32(data + 9);
    error = bigEndian32(data + 13);
    sessionId = static_cast<uint16_t>((data[18] << 8) | data[19]);
    for (auto& word : ext) {
        word = 0;
    }
    // The count is the maximum however many extensions the frame carries; missing ones read as
    // zero.
    extCount = kMaxExtensions;
    if (data[20] == 0) {
        return true;
    }
    size_t p = 20;
    // Each extension takes five bytes, its length and a word, so the first lies at 20 to 24 and
    // the next length at 25. Testing length >= 5 keeps length - 5 from wrapping. A wrong length
    // ends the loop, but the words read so far stand and the frame is still accepted.
    for (int i = 0; length >= 5 && p <= length - 5 && i < kMaxExtensions; ++i) {
        const uint8_t blockLength = data[p];
        if (blockLength != kExtensionBlock) {
            KYVLOG(kLogTrace) << "setData: error: extension n°" << i << " length is " << int32_t(blockLength)
                              << " bytes";
            break;
        }
        ext[i] = bigEndian32(data + p + 1);
        p += blockLength + 1;
        if (p >= length || data[p] == 0) {
            break;
        }
    }
    return true;
}

bool KyvHwStatus::setDataFromText(const char* text, const char* sessionText, bool legacy) {
    if (text == nullptr) {
        return false;
    }
    const size_t length = std::strlen(text);
    if (length < kMinText) {
        return false;
    }
    config = hexGroup(text, 8);
    info = hexGroup(text + 8, 8);
    warning = hexGroup(text + 16, 8);
    error = hexGroup(text + 24, 8);
    for (auto& word : ext) {
        word = 0;
    }
    extCount = 0;
    // Here extCount tells how many groups were present: 40 characters give one extension, and 44
    // give two, the second from only four digits.
    for (size_t start = kMinText; start < length && extCount < kMaxExtensions; start += 8) {
        const size_t count = length - start < 8 ? length - start : 8;
        ext[extCount++] = hexGroup(text + start, count);
    }
    sessionId = sessionText == nullptr ? 0 : static_cast<uint16_t>(std::strtoul(sessionText, nullptr, 10));
    if (legacy) {
        convertLegacyBits();
    }
    return true;
}

// The old words are saved first because the new ones go into the same fields. Everything is then
// cleared, so a bit without a move below is dropped, as are extensions read from the text.
void KyvHwStatus::convertLegacyBits() {
    const uint32_t o0 = config;
    const uint32_t o1 = info;
    const uint32_t o2 = warning;
    const uint32_t o3 = error;
    config = info = warning = error = 0;
    for (auto& word : ext) {
        word = 0;
    }
    // Moves bit `from` of an old word to bit `to` of a new one.
    auto move = [](uint32_t old, int from, uint32_t* target, int to) {
        if (bit(old, from)) {
            *target |= 1u << to;
        }
    };
    for (int b = 27; b <= 31; ++b) {
        move(o0, b, &ext[0], b - 1);
    }
    for (int b = 21; b <= 23; ++b) {
        move(o0, b, &ext[0], b - 1);
    }
    for (int b = 11; b <= 20; ++b) {
        move(o0, b, &config, b);
    }
    // This old config bit becomes the one that gates the laminator tests in isReady and
    // hasWarning.
    move(o0, 10, &ext[0], 19);
    move(o0, 9, &config, 9);
    move(o0, 8, &config, 22);
    for (int b = 23; b <= 30; ++b) {
        move(o1, b, &info, b);
    }
    for (int b = 19; b <= 21; ++b) {
        move(o1, b, &info, b);
    }
    move(o1, 18, &info, 8);
    for (int b = 14; b <= 17; ++b) {
        move(o1, b, &info, b);
    }
    move(o1, 13, &ext[0], 16);
    move(o1, 12, &info, 12);
    // Two old bits share one target, so either sets warning bit 20, which both hasWarning and
    // hasError test; old bits 25 and 24 merge into bit 24 the same way.
    move(o2, 30, &warning, 20);
    move(o2, 29, &warning, 20);
    for (int b = 26; b <= 28; ++b) {
        move(o2, b, &warning, b);
    }
    move(o2, 25, &warning, 24);
    move(o2, 24, &warning, 24);
    for (int b = 16; b <= 18; ++b) {
        move(o2, b, &warning, b);
    }
    for (int b = 24; b <= 29; ++b) {
        move(o3, b, &error, b);
    }
    for (int b = 16; b <= 19; ++b) {
        move(o3, b, &error, b);
    }
}

// Link flags are not copied, so a caller that needs them has to take them itself.
void KyvHwStatus::copyWordsFrom(const KyvHwStatus& other) {
    config = other.config;
    info = other.info;
    warning = other.warning;
    error = other.error;
    for (int i = 0; i < kMaxExtensions; ++i) {
        ext[i] = other.ext[i];
    }
    extCount = other.extCount;
    sessionId = other.sessionId;
}

} // namespace kyvio
