/*
 * Turns bytes into Base64 text and back by calling the base library twice per conversion: first
 * without an output buffer to learn the size, then with a vector of that size. A failed allocation
 * ends in an empty string just as empty input does, so a caller cannot tell them apart.
 */
#include "Base64Text.h"

#include "KyvBase.h"

#include <climits>
#include <new>
#include <vector>

namespace KyvSettingInternal {

std::string Base64Text::Encode(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > UINT_MAX) {
        return std::string();
    }
    int needed = 0;
    KyvBase_EncodeBinary(data, static_cast<unsigned>(size), nullptr, &needed);
    if (needed <= 1) {
        return std::string();
    }
    try {
        std::vector<char> text(static_cast<size_t>(needed));
        char* buffer = text.data();
        int written = 0;
        KyvBase_EncodeBinary(data, static_cast<unsigned>(size), &buffer, &written);
        if (written <= 0) {
            return std::string();
        }
        // The last character counted is a terminator that the string must not hold: 3 bytes give 4
        // characters, so written is 5 and 4 are copied.
        return std::string(text.data(), static_cast<size_t>(written - 1));
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

std::string Base64Text::Decode(const std::string& text) {
    if (text.empty()) {
        return std::string();
    }
    int bound = 0;
    KyvBase_DecodeBinary(text.c_str(), nullptr, &bound);
    if (bound <= 0) {
        return std::string();
    }
    try {
        std::vector<unsigned char> bytes(static_cast<size_t>(bound));
        unsigned char* buffer = bytes.data();
        int size = 0;
        KyvBase_DecodeBinary(text.c_str(), &buffer, &size);
        // The first call gave only an upper bound; this count sets the length, so zero bytes
        // inside the result are kept.
        if (size <= 0 || size > bound) {
            return std::string();
        }
        return std::string(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

} // namespace KyvSettingInternal
