/*
 * Holds name/value text pairs back to back in one fixed buffer, of which the first used_ bytes
 * count. Every walk steps from string to string with strnlen bounded by used_, so a last string
 * without its terminator cannot lead it out of the content. update removes the old pair, trims
 * empty pairs from the end and appends the new one, so both the order of pairs and pointers from
 * getValue can change.
 */
#include "options/ExternalInterSettings.h"

#include "infra/Trace.h"

#include <cstring>

namespace kyvgdi {

ExternalInterSettings::ExternalInterSettings(size_t size, const void* bytes) {
    std::memset(buffer_, 0, sizeof(buffer_));
    // At least one zero byte stays behind the content, which ends the strcmp in getValue even when
    // the last name is unterminated.
    if (bytes != nullptr && size < kCapacity) {
        std::memcpy(buffer_, bytes, size);
        used_ = size;
    }
    trace("[KYVERN UNIDRIVER][Object LifeLine] +ExternalInterSettings (%lx)\r\n", this);
}

ExternalInterSettings::~ExternalInterSettings() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -ExternalInterSettings (%lx)\r\n", this);
}

const char* ExternalInterSettings::getValue(const char* name, size_t* position) const {
    if (name == nullptr) {
        return nullptr;
    }
    size_t at = position != nullptr ? *position : 0;
    while (at < used_) {
        const char* key = buffer_ + at;
        const size_t keyLength = strnlen(key, used_ - at);
        const size_t valueAt = at + keyLength + 1;
        // Only a name without a terminator gets here: it reaches up to used_, so valueAt is used_
        // + 1 and no value can follow.
        if (valueAt > used_) {
            return nullptr;
        }
        const size_t valueLength = valueAt < used_ ? strnlen(buffer_ + valueAt, used_ - valueAt) : 0;
        const size_t next = valueAt + valueLength + 1;
        // A name that ends exactly at used_ has no value and does not match. With A, 1, B, 2
        // stored in 8 bytes, B is found at 4, its value at 6, and the position becomes 8.
        if (std::strcmp(key, name) == 0 && valueAt < used_) {
            if (position != nullptr) {
                *position = next;
            }
            return buffer_ + valueAt;
        }
        at = next;
    }
    return nullptr;
}

bool ExternalInterSettings::load(const void* bytes, size_t size) {
    // The old content goes before the checks, so a refused load leaves the buffer empty.
    std::memset(buffer_, 0, sizeof(buffer_));
    used_ = 0;
    if (bytes == nullptr || size > kCapacity - 1) {
        return false;
    }
    std::memcpy(buffer_, bytes, size);
    used_ = size;
    return true;
}

// Removes every pair with this name, not just the first.
void ExternalInterSettings::removePair(const std::string& name) {
    size_t at = 0;
    while (at < used_) {
        const size_t keyLength = strnlen(buffer_ + at, used_ - at);
        size_t end = at + keyLength + 1;
        if (end < used_) {
            end += strnlen(buffer_ + end, used_ - end) + 1;
        }
        if (end > used_) {
            end = used_;
        }
        if (name == std::string(buffer_ + at, keyLength)) {
            std::memmove(buffer_ + at, buffer_ + end, used_ - end);
            // The freed tail is zeroed so that no old text remains behind used_.
            std::memset(buffer_ + used_ - (end - at), 0, end - at);
            used_ -= end - at;
            // The next pair has moved to the same offset, so at must not advance.
            continue;
        }
        at = end;
    }
}

// Returns the offset behind the last pair with a name or a value. A 4-byte pair followed by four
// zero bytes gives 4, as the zeros read as two empty pairs.
size_t ExternalInterSettings::endOfLastPair() const {
    size_t at = 0;
    size_t last = 0;
    while (at < used_) {
        const size_t keyLength = strnlen(buffer_ + at, used_ - at);
        size_t end = at + keyLength + 1;
        size_t valueLength = 0;
        if (end < used_) {
            valueLength = strnlen(buffer_ + end, used_ - end);
            end += valueLength + 1;
        }
        if (end > used_) {
            end = used_;
        }
        if (keyLength > 0 || valueLength > 0) {
            last = end;
        }
        at = end;
    }
    return last;
}

void ExternalInterSettings::update(const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& pair : pairs) {
        // An empty or oversized name ends the whole update; pairs handled before it stay applied.
        if (pair.first.empty() || pair.first.size() >= kCapacity - 2) {
            return;
        }
        removePair(pair.first);
        // The zero fill of a compacted buffer reads as empty pairs: the new pair follows the last real one.
        used_ = endOfLastPair();
        const size_t need = pair.first.size() + 1 + pair.second.size() + 1;
        // used_ is at most kCapacity - 1, so the subtraction cannot wrap. The old pair is already
        // gone here, so a name whose new value does not fit ends up absent.
        if (need > kCapacity - 1 - used_) {
            continue;
        }
        std::memcpy(buffer_ + used_, pair.first.c_str(), pair.first.size() + 1);
        used_ += pair.first.size() + 1;
        std::memcpy(buffer_ + used_, pair.second.c_str(), pair.second.size() + 1);
        used_ += pair.second.size() + 1;
    }
}

} // namespace kyvgdi
