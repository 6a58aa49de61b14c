#pragma once
// Text and digest functions of the library's core: splitting, 8-bit <-> UTF-16 conversion, hexadecimal text,
// the RIPEMD-160 digest of a wide text (printer IDs) and Base64. All are re-entrant.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyvcore {

// The pieces of text between the separators: n separators always give n + 1 pieces (empty ones kept), an
// empty text one empty piece.
std::vector<std::string> split(const std::string& text, char separator);

// One byte per UTF-16 unit: the unit's low 8 bits.
std::string toNarrow(const std::u16string& text);
// The same for a null-terminated wide text (null gives an empty text).
std::string toNarrow(const char16_t* text);
// One UTF-16 unit per byte, of the byte's value 0 to 255.
std::u16string toWide(const std::string& text);

// A wide text of as many units as text has bytes: '#' units overwritten from the start by the C library's
// multibyte conversion of text in the current C locale (ASCII input gives the input widened).
std::u16string fromMultiByte(const char* text);

// Writes two upper-case hexadecimal digits per byte, high nibble first, and a NUL into out, which must hold
// 2 * count + 1 bytes.
void toHex(char* out, const uint8_t* bytes, size_t count);

// The RIPEMD-160 digest of the UTF-16LE bytes of a null-terminated wide text without its terminator. The
// digest is returned by value, so callers on several threads never see each other's results; all zeros
// when it cannot be computed.
std::array<uint8_t, 20> ripemd160OfWide(const char16_t* text);

// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string base64Encode(const uint8_t* bytes, size_t count);
// Decodes from the start up to the end, the first '=' or the first character outside the alphabet; a final
// group of two or three characters gives one or two bytes.
std::string base64Decode(const std::string& text);

} // namespace kyvcore
