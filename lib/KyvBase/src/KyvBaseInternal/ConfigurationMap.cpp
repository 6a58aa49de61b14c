/*
 * Reads a serialized list of string pairs into a sorted map and answers text and number lookups
 * from it. The list is deserialized in full before the first pair is copied, so a null list leaves
 * the new map empty. LoadFile just opens a stream for Load, and both lookups return the caller's
 * default when they have nothing to give.
 */
#include "ConfigurationMap.h"

#include "serialization/ListDeserializer.h"
#include "serialization/PairDeserializer.h"
#include "serialization/StringDeserializer.h"

#include <cctype>
#include <fstream>
#include <new>

namespace KyvBaseInternal {

namespace {

using StringPairDeserializer = serialization::PairDeserializer<std::string, serialization::StringDeserializer,
                                                               std::string, serialization::StringDeserializer>;
using StringPairListDeserializer = serialization::ListDeserializer<StringPairDeserializer>;

} // namespace

std::unique_ptr<ConfigurationMap> ConfigurationMap::Load(std::istream& in) {
    try {
        std::unique_ptr<ConfigurationMap> map(new ConfigurationMap());
        auto list = StringPairListDeserializer().DeserializeFromStream(nullptr, kListName, in);
        if (list != nullptr) {
            for (const auto& pair : *list) {
                // Assigning through operator[] overwrites an earlier entry, which is what lets the
                // later of two equal keys win; insert would keep the first.
                map->values_[*pair->key] = *pair->value;
            }
        }
        return map;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<ConfigurationMap> ConfigurationMap::LoadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // The open is not checked here: a stream that failed to open gives no characters, and Load
    // turns that into an empty map.
    return Load(file);
}

const char* ConfigurationMap::Get(const char* key, const char* defaultValue) const {
    if (key == nullptr) {
        return defaultValue;
    }
    auto found = values_.find(key);
    return found != values_.end() ? found->second.c_str() : defaultValue;
}

unsigned ConfigurationMap::GetUInt(const char* key, unsigned defaultValue) const {
    if (key == nullptr) {
        return defaultValue;
    }
    auto found = values_.find(key);
    if (found == values_.end()) {
        return defaultValue;
    }
    const char* p = found->second.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (*p == '+') {
        ++p;
    }
    // "-5", "abc" and a lone "+" all end here.
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return defaultValue;
    }
    unsigned long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Testing after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot overflow. "4294967296" is refused at its last digit.
        if (value > 0xFFFFFFFFull) {
            return defaultValue;
        }
    }
    return static_cast<unsigned>(value);
}

} // namespace KyvBaseInternal
