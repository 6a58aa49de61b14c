/*
 * Looks up settings held in two parallel lists, where the value at index i belongs to the name at
 * index i, and turns their text into 32-bit numbers. The number readers search first and parse
 * second, so an absent name and unreadable text both end in the caller's fallback.
 */
#include "ConfigurationList.h"

#include <Poco/NumberParser.h>

namespace Tarn {

// Names must match exactly, and the first of two equal names wins. The result points into values,
// so it lasts only as long as that list stays unchanged.
const std::string* FindConfigValue(const ConfigList& names, const ConfigList& values, const std::string& key) {
    // The shorter list ends the search: with three names and two values, the third name counts as
    // absent.
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i] == key) {
            return &values[i];
        }
    }
    return nullptr;
}

std::string ConfigText(const ConfigList& names, const ConfigList& values, const std::string& key,
                       const std::string& fallback) {
    const std::string* value = FindConfigValue(names, values, key);
    // An empty value that is present is returned as it is; only an absent name gives the fallback.
    return value != nullptr ? *value : fallback;
}

bool ParseConfigInt32(const std::string& text, int32_t* value) {
    int parsed = 0;
    // The comma is the thousands separator, so "1,200" reads as 1200. On failure *value keeps what
    // it had.
    if (!Poco::NumberParser::tryParse(text, parsed, ',')) {
        return false;
    }
    *value = parsed;
    return true;
}

bool ParseConfigUInt32(const std::string& text, uint32_t* value) {
    unsigned parsed = 0;
    if (!Poco::NumberParser::tryParseUnsigned(text, parsed, ',')) {
        return false;
    }
    *value = parsed;
    return true;
}

int32_t ConfigInt32(const ConfigList& names, const ConfigList& values, const std::string& key, int32_t fallback) {
    const std::string* text = FindConfigValue(names, values, key);
    int32_t value = 0;
    return text != nullptr && ParseConfigInt32(*text, &value) ? value : fallback;
}

uint32_t ConfigUInt32(const ConfigList& names, const ConfigList& values, const std::string& key, uint32_t fallback) {
    const std::string* text = FindConfigValue(names, values, key);
    uint32_t value = 0;
    return text != nullptr && ParseConfigUInt32(*text, &value) ? value : fallback;
}

} // namespace Tarn
