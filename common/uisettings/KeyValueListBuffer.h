#pragma once
// A key/value list of a printer's per-printer data as the spooler stores it in one REG_MULTI_SZ value: key, 0,
// value, 0, ..., then one further 0, in text units of Unit (char: bytes; char16_t: UTF-16 units, stored
// little-endian), read from one value, edited in memory and written back whole. The list lives in an array of
// fixed size inside the object and always stays below kBufferBytes; no operation allocates. Keys are compared
// unit by unit, and only at key positions. No locks: a buffer belongs to one owner on one thread.
//
// The narrow and the wide printer-data buffers are this list with their own capacity and spooler key.
#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace uisettings {

namespace listdetail {

inline uint32_t ReadValue(platform::PrinterHandle printer, const char* key, const char* valueName, uint32_t* type,
                          uint8_t* bytes, uint32_t capacity, uint32_t* size) {
    return platform::GetPrinterDataExA(printer, key, valueName, type, bytes, capacity, size);
}
inline uint32_t ReadValue(platform::PrinterHandle printer, const char16_t* key, const char16_t* valueName,
                          uint32_t* type, uint8_t* bytes, uint32_t capacity, uint32_t* size) {
    return platform::GetPrinterDataExW(printer, key, valueName, type, bytes, capacity, size);
}
inline bool StoreValue(platform::PrinterHandle printer, const char* key, const char* valueName, uint32_t type,
                       const uint8_t* bytes, uint32_t size) {
    return platform::SetPrinterDataExA(printer, key, valueName, type, bytes, size) == platform::kErrorSuccess;
}
inline bool StoreValue(platform::PrinterHandle printer, const char16_t* key, const char16_t* valueName, uint32_t type,
                       const uint8_t* bytes, uint32_t size) {
    return platform::SetPrinterDataExW(printer, key, valueName, type, bytes, size) == platform::kErrorSuccess;
}

} // namespace listdetail

template <typename Unit, int kBufferBytes> class KeyValueListBuffer {
public:
    static constexpr int kUnitBytes = static_cast<int>(sizeof(Unit));
    static_assert(kUnitBytes == 1 || kUnitBytes == 2, "a list is made of bytes or UTF-16 units");
    static_assert(kBufferBytes % kUnitBytes == 0, "the capacity holds whole units");
    static constexpr int kUnits = kBufferBytes / kUnitBytes;

    // Valid and empty (one unit in use).
    KeyValueListBuffer() { Clear(); }

    // Empties the list (zeroed buffer, one unit in use).
    void Clear() {
        std::memset(units_, 0, sizeof(units_));
        usedUnits_ = 1;
    }

    // Bytes in use, final terminator included: one unit for an empty list, 0 for an invalid buffer.
    int UsedBytes() const { return usedUnits_ * kUnitBytes; }

    // The used bytes as they are stored (little-endian for UTF-16).
    void CopyUsedBytes(uint8_t* destination) const {
        for (int unit = 0; unit < usedUnits_; ++unit) {
            for (int byte = 0; byte < kUnitBytes; ++byte) {
                destination[kUnitBytes * unit + byte] =
                    static_cast<uint8_t>(static_cast<uint32_t>(units_[unit]) >> (8 * byte));
            }
        }
    }

    // Reads valueName under key of the open printer into the list. False, and the buffer invalid (0 bytes in
    // use), when the value is absent, cannot be read or holds kBufferBytes or more; *error (when given) gets
    // the spooler's error, kErrorMoreData for a value too large, 0 after a successful read. False with the
    // buffer and *error unchanged for a null printer or value name. A value of 0 bytes is an empty list; a
    // wide value of an odd size is rounded up to whole units (the byte after it is zero).
    bool Load(platform::PrinterHandle printer, const Unit* key, const Unit* valueName, uint32_t* error = nullptr) {
        if (printer == nullptr || valueName == nullptr) {
            return false;
        }
        std::memset(units_, 0, sizeof(units_));
        uint8_t* bytes = reinterpret_cast<uint8_t*>(units_);
        uint32_t type = 0;
        uint32_t size = 0;
        uint32_t result = listdetail::ReadValue(printer, key, valueName, &type, bytes, kBufferBytes, &size);
        if (result == platform::kErrorSuccess && size >= static_cast<uint32_t>(kBufferBytes)) {
            result = platform::kErrorMoreData;
        }
        if (error != nullptr) {
            *error = result;
        }
        if (result != platform::kErrorSuccess) {
            std::memset(units_, 0, sizeof(units_));
            usedUnits_ = 0;
            return false;
        }
        if constexpr (kUnitBytes > 1) {
            // Each unit is rebuilt from its own two stored bytes, so the decoding can run in place.
            for (int unit = 0; unit < kUnits; ++unit) {
                const uint8_t low = bytes[kUnitBytes * unit];
                const uint8_t high = bytes[kUnitBytes * unit + 1];
                units_[unit] = static_cast<Unit>(low | (high << 8));
            }
        }
        usedUnits_ = static_cast<int>((size + kUnitBytes - 1) / kUnitBytes);
        if (usedUnits_ == 0) {
            usedUnits_ = 1;
        }
        NormaliseLoaded();
        return true;
    }

    // Stores the list as REG_MULTI_SZ under key and valueName; the handle needs full access. When that store
    // fails, one empty REG_SZ store and, if it succeeds, one more REG_MULTI_SZ store are tried. False for an
    // invalid buffer, a null printer or value name, or a failed store.
    bool Save(platform::PrinterHandle printer, const Unit* key, const Unit* valueName) const {
        if (usedUnits_ <= 0 || printer == nullptr || valueName == nullptr) {
            return false;
        }
        if constexpr (kUnitBytes == 1) {
            return StoreList(printer, key, valueName, reinterpret_cast<const uint8_t*>(units_));
        } else {
            uint8_t stored[kBufferBytes];
            CopyUsedBytes(stored);
            return StoreList(printer, key, valueName, stored);
        }
    }

    // The value of key inside the buffer (valid until the next change), or null when absent.
    const Unit* GetValue(const Unit* key) const {
        if (key == nullptr || usedUnits_ <= 0) {
            return nullptr;
        }
        const int offset = FindKey(key);
        if (offset < 0) {
            return nullptr;
        }
        const int value = offset + TextUnits(offset) + 1;
        return value < usedUnits_ ? units_ + value : nullptr;
    }

    // Appends the pair. True when added, and true without adding for an invalid buffer; false, nothing
    // changed, for a null argument or a pair that would bring the list to kBufferBytes or more.
    bool AddValue(const Unit* key, const Unit* value) {
        if (key == nullptr || value == nullptr) {
            return false;
        }
        if (usedUnits_ <= 0) {
            return true;
        }
        const size_t keyUnits = Length(key);
        const size_t valueUnits = Length(value);
        const long long grown = static_cast<long long>(usedUnits_) + static_cast<long long>(keyUnits + valueUnits + 2);
        if (grown >= kUnits) {
            return false;
        }
        int at = usedUnits_ - 1;
        std::memcpy(units_ + at, key, sizeof(Unit) * keyUnits);
        at += static_cast<int>(keyUnits);
        units_[at++] = 0;
        std::memcpy(units_ + at, value, sizeof(Unit) * valueUnits);
        at += static_cast<int>(valueUnits);
        units_[at++] = 0;
        units_[at] = 0;
        usedUnits_ = static_cast<int>(grown);
        return true;
    }

    // Removes the pair of key; true when the key is absent or the buffer invalid. False for a null key.
    bool RemoveValue(const Unit* key) {
        if (key == nullptr) {
            return false;
        }
        if (usedUnits_ <= 0) {
            return true;
        }
        const int offset = FindKey(key);
        if (offset < 0) {
            return true;
        }
        int end = offset + TextUnits(offset) + 1;
        if (end < usedUnits_ - 1) {
            end += TextUnits(end) + 1;
        }
        const int pairUnits = end - offset;
        std::memmove(units_ + offset, units_ + end, sizeof(Unit) * (usedUnits_ - end));
        std::memset(units_ + usedUnits_ - pairUnits, 0, sizeof(Unit) * pairUnits);
        usedUnits_ -= pairUnits;
        return true;
    }

    // Replaces the pair of key by a new pair at the end of the list. False for a null argument, and false
    // with the old pair kept where it was when the new pair does not fit; true without a change for an
    // invalid buffer.
    bool SetValue(const Unit* key, const Unit* value) {
        if (key == nullptr || value == nullptr) {
            return false;
        }
        if (usedUnits_ <= 0) {
            return true;
        }
        const int offset = FindKey(key);
        long long grown = static_cast<long long>(usedUnits_) + static_cast<long long>(Length(key) + Length(value) + 2);
        if (offset >= 0) {
            const int valueStart = offset + TextUnits(offset) + 1;
            grown -= valueStart - offset + TextUnits(valueStart) + 1;
        }
        // Refused before anything is removed, so an oversized text never makes the stored pair disappear.
        if (grown >= kUnits) {
            return false;
        }
        return RemoveValue(key) && AddValue(key, value);
    }

private:
    static size_t Length(const Unit* text) { return std::char_traits<Unit>::length(text); }

    bool StoreList(platform::PrinterHandle printer, const Unit* key, const Unit* valueName,
                   const uint8_t* bytes) const {
        const uint32_t size = static_cast<uint32_t>(UsedBytes());
        if (listdetail::StoreValue(printer, key, valueName, platform::REG_MULTI_SZ, bytes, size)) {
            return true;
        }
        // A value of another kind that refuses the list is replaced by an empty text first, then stored again.
        const uint8_t emptyText[kUnitBytes] = {};
        if (!listdetail::StoreValue(printer, key, valueName, platform::REG_SZ, emptyText, sizeof(emptyText))) {
            return false;
        }
        return listdetail::StoreValue(printer, key, valueName, platform::REG_MULTI_SZ, bytes, size);
    }

    // Makes a loaded list end in a complete pair and the final terminator: a list must end right after a
    // value's terminator with one more terminator. Anything else (a key without value, a text without
    // terminator) is cut at the last complete pair, so that appending never overwrites stored text.
    void NormaliseLoaded() {
        int offset = 0;
        int lastPairEnd = 0;
        while (offset < usedUnits_ - 1) {
            const int keyEnd = offset + TextUnits(offset);
            if (keyEnd >= usedUnits_ - 1) {
                break;
            }
            const int valueStart = keyEnd + 1;
            const int valueEnd = valueStart + TextUnits(valueStart);
            if (valueEnd >= usedUnits_) {
                break;
            }
            offset = valueEnd + 1;
            lastPairEnd = offset;
        }
        if (lastPairEnd == usedUnits_ - 1 && units_[lastPairEnd] == 0) {
            return;
        }
        std::memset(units_ + lastPairEnd, 0, sizeof(Unit) * (kUnits - lastPairEnd));
        usedUnits_ = lastPairEnd + 1;
    }

    // Units of the text at offset, bounded by the units in use.
    int TextUnits(int offset) const {
        int length = 0;
        while (offset + length < usedUnits_ && units_[offset + length] != 0) {
            ++length;
        }
        return length;
    }

    // Unit offset of key's text, or -1. The final terminator is not a key.
    int FindKey(const Unit* key) const {
        const int keyUnits = static_cast<int>(Length(key));
        int offset = 0;
        while (offset < usedUnits_ - 1) {
            const int length = TextUnits(offset);
            if (length == keyUnits && std::memcmp(units_ + offset, key, sizeof(Unit) * keyUnits) == 0) {
                return offset;
            }
            int next = offset + length + 1;
            if (next < usedUnits_) {
                next += TextUnits(next) + 1;
            }
            if (next <= offset || next >= usedUnits_) {
                return -1;
            }
            offset = next;
        }
        return -1;
    }

    Unit units_[kUnits];
    int usedUnits_ = 1;
};

} // namespace uisettings
