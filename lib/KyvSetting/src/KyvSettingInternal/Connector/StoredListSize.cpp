/*
 * Converts the list and counts the result; the explicit length carries zero bytes inside the list
 * into the conversion.
 */
#include "StoredListSize.h"

#include "platform/Text.h"

#include <string>

namespace KyvSettingInternal {

size_t StoredListSize::Utf16Bytes(const uint8_t* list, size_t usedSize) {
    if (list == nullptr || usedSize == 0) {
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(list), usedSize);
    return platform::Utf8ToUtf16(text).size() * sizeof(char16_t);
}

} // namespace KyvSettingInternal
