/*
 * Writes raw status bytes as hexadecimal text through a digit table, high half first: 0x2F gives
 * "2F".
 */
#include "Utility/RawStatusText.h"

namespace utility {

std::u16string FormatRawStatus(const printerstatus::RawStatus& status) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(status.size() * 2);
    for (uint8_t byte : status) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

} // namespace utility
