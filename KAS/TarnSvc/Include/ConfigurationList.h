#pragma once
// Configuration lists: two parallel lists of texts, names and values (value i belongs to name i), with which
// the service application creates each manager and request server. A key is found by the first name equal to
// it, byte for byte. Numbers are decimal, with ',' accepted as thousands separator.
#include <cstdint>
#include <string>
#include <vector>

namespace Tarn {

using ConfigList = std::vector<std::string>;

// The value of the first equal name, or null (also when the value list is shorter).
const std::string* FindConfigValue(const ConfigList& names, const ConfigList& values, const std::string& key);
// The value, or fallback when the key is missing.
std::string ConfigText(const ConfigList& names, const ConfigList& values, const std::string& key,
                       const std::string& fallback);
// The value parsed, or fallback when the key is missing or the value does not parse (or does not fit).
int32_t ConfigInt32(const ConfigList& names, const ConfigList& values, const std::string& key, int32_t fallback);
uint32_t ConfigUInt32(const ConfigList& names, const ConfigList& values, const std::string& key, uint32_t fallback);

// Parses a decimal number as the lists hold it; false when it does not parse or does not fit.
bool ParseConfigInt32(const std::string& text, int32_t* value);
bool ParseConfigUInt32(const std::string& text, uint32_t* value);

} // namespace Tarn
