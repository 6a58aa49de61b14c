/*
 * Converts between document texts and C++ integers or flags; unusable input yields a value, not an
 * error.
 */
#include "TextConversion.h"

#include "SerializationConstants.h"

#include <climits>
#include <cstdlib>

namespace serialization {

int TextToInt(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll saturates at the long long limits, so even longer digit strings end in these clamps.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

bool TextToFlag(const std::string& text) {
    return text == kTrue;
}

std::string IntToText(int value) {
    return std::to_string(value);
}

std::string FlagToText(bool value) {
    return value ? kTrue : kFalse;
}

} // namespace serialization
