#pragma once
// How the information records write their fields into a stored group and read them back: numbers as decimal
// text (0 when missing or not a number), flags as "1"/"0" (only "1" is true), texts as they are.
#include "KyvernKeyValueBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kyvio {

inline void putNumber(kyvcore::KyvernKeyValueBuffer* buffer, const char* key, int64_t value) {
    buffer->set(key, std::to_string(value));
}
inline void putFlag(kyvcore::KyvernKeyValueBuffer* buffer, const char* key, bool value) {
    buffer->set(key, value ? "1" : "0");
}
inline void putText(kyvcore::KyvernKeyValueBuffer* buffer, const char* key, const std::string& value) {
    buffer->set(key, value);
}

inline int64_t numberOf(const kyvcore::KyvernKeyValueBuffer& buffer, const char* key) {
    return std::strtoll(buffer.get(key).c_str(), nullptr, 10);
}
inline bool flagOf(const kyvcore::KyvernKeyValueBuffer& buffer, const char* key) {
    return buffer.get(key) == "1";
}

} // namespace kyvio
