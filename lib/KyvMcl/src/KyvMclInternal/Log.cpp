/*
 * Builds UTF-16 texts for the log lines, either hexadecimal digits or converted narrow text. Both
 * conversions answer a failed allocation with an empty text, so it does not break the operation
 * being logged.
 */
#include "Log.h"

#include "platform/Text.h"

#include <new>

namespace KyvMclInternal {

const char kComponentTag[] = "KyvMcl____";

std::u16string HexText(const uint8_t* bytes, size_t count) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    try {
        text.reserve(count * 2);
        for (size_t i = 0; i < count; ++i) {
            // The high four bits go first, so byte 0x4B becomes "4B".
            text.push_back(kDigits[bytes[i] >> 4]);
            text.push_back(kDigits[bytes[i] & 0x0F]);
        }
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    return text;
}

std::u16string LogText(const char* bytes, size_t count) {
    if (bytes == nullptr) {
        return std::u16string();
    }
    try {
        return platform::Utf8ToUtf16(platform::AnsiToUtf8(std::string(bytes, count)));
    } catch (const std::bad_alloc&) {
        return std::u16string();
    }
}

} // namespace KyvMclInternal
