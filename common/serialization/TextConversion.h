#pragma once
// How record deserializers turn the texts of a document into numbers and flags, and back.
#include <string>

namespace serialization {

// A decimal integer read the way the C library's atoi reads it: leading white space, an optional sign, then
// digits up to the first character that is not one ("12abc" is 12); a text without digits is 0. A number
// beyond the 32-bit range is clamped to it.
int TextToInt(const std::string& text);

// True only for the exact text "true" ("True", " true" and everything else are false).
bool TextToFlag(const std::string& text);

// The texts the writers use: decimal, and "true" / "false".
std::string IntToText(int value);
std::string FlagToText(bool value);

} // namespace serialization
