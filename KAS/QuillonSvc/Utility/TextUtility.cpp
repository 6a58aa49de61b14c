/*
 * Converts between UTF-8 and UTF-16 and between numbers and text. Both text conversions end at the
 * first NUL, as a C string would, while ParseDecimal collects digits in 64 bits and clamps them.
 */
#include "Utility/TextUtility.h"

#include "platform/Text.h"

#include <limits>

namespace utility {

std::u16string ToWideString(const std::string& text) {
    std::u16string wide = platform::Utf8ToUtf16(text);
    size_t end = wide.find(u'\0');
    if (end != std::u16string::npos) {
        wide.resize(end);
    }
    return wide;
}

std::string ToNarrowString(const std::u16string& text) {
    std::string narrow = platform::Utf16ToUtf8(text);
    size_t end = narrow.find('\0');
    if (end != std::string::npos) {
        narrow.resize(end);
    }
    return narrow;
}

int32_t ParseDecimal(const std::u16string& text) {
    size_t at = 0;
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    int64_t value = 0;
    // One above the largest positive value, so that -2147483648 can still be reached. Clamping
    // after each digit keeps value * 10 from overflowing, however long the text.
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        value = value * 10 + (text[at] - u'0');
        if (value > limit) {
            value = limit;
        }
        ++at;
    }
    if (negative) {
        value = -value;
    }
    // Without a minus sign the limit itself is one too large: 2147483648 becomes 2147483647.
    if (value > std::numeric_limits<int32_t>::max()) {
        value = std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

std::u16string DecimalText(int64_t value) {
    return platform::Utf8ToUtf16(std::to_string(value));
}

} // namespace utility
