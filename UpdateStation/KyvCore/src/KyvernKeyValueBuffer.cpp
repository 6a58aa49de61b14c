/*
 * Keeps text pairs in a sorted map and converts them to and from one NUL-separated text.
 */
#include "KyvernKeyValueBuffer.h"

namespace kyvcore {

void KyvernKeyValueBuffer::set(const std::string& key, const std::string& value) {
    if (key.empty()) {
        return;
    }
    if (value.empty()) {
        entries_.erase(key);
        return;
    }
    entries_[key] = value;
}

std::string KyvernKeyValueBuffer::get(const std::string& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? std::string() : found->second;
}

std::string KyvernKeyValueBuffer::toString() const {
    std::string flat;
    for (const auto& entry : entries_) {
        flat += entry.first;
        flat.push_back('\0');
        flat += entry.second;
        flat.push_back('\0');
    }
    return flat;
}

// Each pair goes through set(), so a later duplicate wins and a pair with an empty value removes
// an earlier one of that key. For example a, NUL, 1, NUL, b, NUL gives only a=1, as the value of b
// never ends.
void KyvernKeyValueBuffer::fromString(const std::string& text) {
    entries_.clear();
    std::string key;
    std::string value;
    bool readingKey = true;
    for (char c : text) {
        if (c != '\0') {
            (readingKey ? key : value).push_back(c);
        } else if (readingKey) {
            readingKey = false;
        } else {
            set(key, value);
            key.clear();
            value.clear();
            readingKey = true;
        }
    }
}

} // namespace kyvcore
