#pragma once
// The settings library's Base64 on texts, with the base library's alphabet and rules (padding "=", no line
// breaks; decoding stops at the first "=" or character outside the alphabet, a last group of n characters
// giving n - 1 bytes). Any thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace KyvSettingInternal {

class Base64Text {
public:
    // The text of size bytes; empty for none (or more than the base library codes at once).
    static std::string Encode(const uint8_t* data, size_t size);

    // The bytes of the text, as a string of any byte values; empty for an empty text.
    static std::string Decode(const std::string& text);
};

} // namespace KyvSettingInternal
