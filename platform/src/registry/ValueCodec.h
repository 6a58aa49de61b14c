#pragma once
// The stored form of typed values: strings UTF-16LE with a terminating zero unit, multi-strings each string
// terminated and one more zero unit at the end, numbers little-endian.
#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace registry {

std::vector<uint8_t> EncodeString(const std::u16string& text);
// False when an element is empty (it would end the list for every reader).
bool EncodeMultiString(const std::vector<std::string>& values, std::vector<uint8_t>* data);
std::vector<uint8_t> EncodeDword(uint32_t value);
std::vector<uint8_t> EncodeQword(uint64_t value);

// The text up to the first zero unit (or the end); an odd trailing byte is ignored.
std::u16string DecodeString(const std::vector<uint8_t>& data);
// The strings up to the first empty one (the list's end) or the end of the data.
std::vector<std::u16string> DecodeMultiString(const std::vector<uint8_t>& data);

// Replaces each %NAME% by the environment variable NAME (matched exactly, else without case); a name that is
// not set, and a lone "%", stay as written.
std::u16string ExpandEnvironment(const std::u16string& text);

bool IsStringType(ValueType type);

// Narrow (UTF-8) form of stored string bytes and back, terminators kept; other types unchanged.
std::vector<uint8_t> StoredToNarrow(ValueType type, const std::vector<uint8_t>& data);
std::vector<uint8_t> NarrowToStored(ValueType type, const std::vector<uint8_t>& data);

} // namespace registry
} // namespace platform
