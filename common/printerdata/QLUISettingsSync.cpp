/*
 * Keeps a list of key and value texts in one array of UTF-16 units, laid out as key, 0, value, 0
 * and so on with one more 0 at the end, and moves it to and from the printer's data as
 * little-endian bytes. Load fills the array and Save writes it back; the edits between them work
 * in place. A failed read sets the used size to 0, and from then on lookups find nothing, edits
 * with non-null texts report success without effect and Save refuses, until Clear or a good Load.
 */
#include "QLUISettingsSync.h"

#include "platform/WinError.h"

#include <cstring>

namespace uisettings {

namespace {

int Length(const char16_t* text) {
    int length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

bool Store(platform::PrinterHandle printer, const char16_t* valueName, uint32_t type, const uint8_t* bytes,
           uint32_t size) {
    return platform::SetPrinterDataExW(printer, QLUISettingsSync::kPrinterDataKey, valueName, type, bytes, size) ==
           platform::kErrorSuccess;
}

} // namespace

QLUISettingsSync::QLUISettingsSync() {
    Clear();
}

// Two bytes are one zero unit, the final terminator of an empty list. That differs from a used
// size of 0, which marks the buffer as invalid.
void QLUISettingsSync::Clear() {
    std::memset(units_, 0, sizeof(units_));
    usedBytes_ = 2;
}

bool QLUISettingsSync::Load(platform::PrinterHandle printer, const char16_t* valueName) {
    if (printer == nullptr || valueName == nullptr) {
        return false;
    }
    uint8_t bytes[kBufferBytes];
    std::memset(bytes, 0, sizeof(bytes));
    uint32_t type = 0;
    uint32_t size = 0;
    uint32_t error =
        platform::GetPrinterDataExW(printer, kPrinterDataKey, valueName, &type, bytes, kBufferBytes, &size);
    std::memset(units_, 0, sizeof(units_));
    // A size at or above the capacity is refused as a whole, since half a list written back would
    // lose the other pairs.
    if (error != platform::kErrorSuccess || size >= static_cast<uint32_t>(kBufferBytes)) {
        usedBytes_ = 0;
        return false;
    }
    // The stored text is little-endian UTF-16; an odd size is rounded up (the byte after it is zero).
    for (int unit = 0; unit < kUnits; ++unit) {
        units_[unit] = static_cast<char16_t>(bytes[2 * unit] | (bytes[2 * unit + 1] << 8));
    }
    usedBytes_ = static_cast<int>((size + 1) & ~1u);
    if (usedBytes_ == 0) {
        usedBytes_ = 2;
    }
    NormaliseLoaded();
    return true;
}

void QLUISettingsSync::NormaliseLoaded() {
    // Walk the pairs by the stored size; a list must end right after a value's terminator with one more
    // terminator. Anything else (a key without value, a text without terminator) is cut at the last complete
    // pair, so that appending never overwrites stored text.
    const int usedUnits = usedBytes_ / 2;
    int offset = 0;
    int lastPairEnd = 0;
    while (offset < usedUnits - 1) {
        int keyEnd = offset + TextUnits(offset);
        if (keyEnd >= usedUnits - 1) {
            break;
        }
        int valueStart = keyEnd + 1;
        int valueEnd = valueStart + TextUnits(valueStart);
        if (valueEnd >= usedUnits) {
            break;
        }
        offset = valueEnd + 1;
        lastPairEnd = offset;
    }
    // For the pair a, b the five units are a 0 b 0 0: the walk ends with lastPairEnd 4, the last
    // unit is zero, and the list stays as it is.
    if (lastPairEnd == usedUnits - 1 && units_[lastPairEnd] == 0) {
        return;
    }
    for (int unit = lastPairEnd; unit < kUnits; ++unit) {
        units_[unit] = 0;
    }
    usedBytes_ = 2 * (lastPairEnd + 1);
}

bool QLUISettingsSync::Save(platform::PrinterHandle printer, const char16_t* valueName) {
    if (usedBytes_ <= 0 || printer == nullptr || valueName == nullptr) {
        return false;
    }
    uint8_t bytes[kBufferBytes];
    for (int unit = 0; unit < usedBytes_ / 2; ++unit) {
        bytes[2 * unit] = static_cast<uint8_t>(units_[unit] & 0xFF);
        bytes[2 * unit + 1] = static_cast<uint8_t>(units_[unit] >> 8);
    }
    const uint32_t size = static_cast<uint32_t>(usedBytes_);
    if (Store(printer, valueName, platform::REG_MULTI_SZ, bytes, size)) {
        return true;
    }
    // A value of another kind that refuses the list is replaced by an empty text first, then stored again.
    const uint8_t emptyText[2] = {0, 0};
    if (!Store(printer, valueName, platform::REG_SZ, emptyText, sizeof(emptyText))) {
        return false;
    }
    return Store(printer, valueName, platform::REG_MULTI_SZ, bytes, size);
}

void QLUISettingsSync::CopyUsedBytes(uint8_t* destination) const {
    for (int unit = 0; unit < usedBytes_ / 2; ++unit) {
        destination[2 * unit] = static_cast<uint8_t>(units_[unit] & 0xFF);
        destination[2 * unit + 1] = static_cast<uint8_t>(units_[unit] >> 8);
    }
}

int QLUISettingsSync::TextUnits(int offset) const {
    const int usedUnits = usedBytes_ / 2;
    int length = 0;
    while (offset + length < usedUnits && units_[offset + length] != 0) {
        ++length;
    }
    return length;
}

int QLUISettingsSync::FindKey(const char16_t* key) const {
    const int usedUnits = usedBytes_ / 2;
    const int keyUnits = Length(key);
    int offset = 0;
    // The final terminator is not a key.
    while (offset < usedUnits - 1) {
        const int length = TextUnits(offset);
        if (length == keyUnits && std::memcmp(units_ + offset, key, sizeof(char16_t) * keyUnits) == 0) {
            return offset;
        }
        int next = offset + length + 1;
        if (next < usedUnits) {
            next += TextUnits(next) + 1;
        }
        if (next <= offset || next >= usedUnits) {
            return -1;
        }
        offset = next;
    }
    return -1;
}

const char16_t* QLUISettingsSync::GetValue(const char16_t* key) {
    if (key == nullptr || usedBytes_ <= 0) {
        return nullptr;
    }
    const int offset = FindKey(key);
    if (offset < 0) {
        return nullptr;
    }
    const int value = offset + TextUnits(offset) + 1;
    // Points into units_, so the next edit, Load or Clear may change the text under the caller.
    return value < usedBytes_ / 2 ? units_ + value : nullptr;
}

// Appends without looking for the key: a second pair with the same key would stay hidden behind
// the first, as FindKey returns the first match. SetValue removes the old pair before it adds.
bool QLUISettingsSync::AddValue(const char16_t* key, const char16_t* value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    if (usedBytes_ <= 0) {
        return true;
    }
    const int keyUnits = Length(key);
    const int valueUnits = Length(value);
    const long long grown = static_cast<long long>(usedBytes_) + 2LL * (keyUnits + valueUnits + 2);
    if (grown >= kBufferBytes) {
        return false;
    }
    // The new key starts on the old final terminator. Adding a, b to an empty list writes from
    // unit 0 and grows it from 2 to 2 + 2 * (1 + 1 + 2) = 10 bytes.
    int at = usedBytes_ / 2 - 1;
    std::memcpy(units_ + at, key, sizeof(char16_t) * keyUnits);
    at += keyUnits;
    units_[at++] = 0;
    std::memcpy(units_ + at, value, sizeof(char16_t) * valueUnits);
    at += valueUnits;
    units_[at++] = 0;
    units_[at] = 0;
    usedBytes_ = static_cast<int>(grown);
    return true;
}

bool QLUISettingsSync::RemoveValue(const char16_t* key) {
    if (key == nullptr) {
        return false;
    }
    if (usedBytes_ <= 0) {
        return true;
    }
    const int offset = FindKey(key);
    if (offset < 0) {
        return true;
    }
    const int usedUnits = usedBytes_ / 2;
    int end = offset + TextUnits(offset) + 1;
    if (end < usedUnits - 1) {
        end += TextUnits(end) + 1;
    }
    const int pairUnits = end - offset;
    // With a, b, c, d in 9 units, removing a gives end 4: five units move to the front, the four
    // behind them are cleared, and 18 bytes become 10. The final terminator moves along.
    std::memmove(units_ + offset, units_ + end, sizeof(char16_t) * (usedUnits - end));
    std::memset(units_ + usedUnits - pairUnits, 0, sizeof(char16_t) * pairUnits);
    usedBytes_ -= 2 * pairUnits;
    return true;
}

// A changed pair ends up last in the list. The value must not point into this buffer, because
// RemoveValue shifts the units before AddValue copies them.
bool QLUISettingsSync::SetValue(const char16_t* key, const char16_t* value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    if (usedBytes_ <= 0) {
        return true;
    }
    const int offset = FindKey(key);
    long long grown = static_cast<long long>(usedBytes_) + 2LL * (Length(key) + Length(value) + 2);
    if (offset >= 0) {
        const int valueStart = offset + TextUnits(offset) + 1;
        // Takes off the old pair: changing a, b to a, xyz in a 10-byte list gives 10 + 12 - 8 =
        // 14.
        grown -= 2LL * (valueStart - offset + TextUnits(valueStart) + 1);
    }
    // Refused before anything is removed, so an oversized text never makes the stored pair disappear.
    if (grown >= kBufferBytes) {
        return false;
    }
    return RemoveValue(key) && AddValue(key, value);
}

} // namespace uisettings
