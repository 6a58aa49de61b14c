#include "Setting/PrinterSettingsSync.h"

#include "platform/WinError.h"

#include <cstring>
#include <new>

namespace intersettings {
inline namespace service {

namespace {

bool Store(platform::PrinterHandle printer, const char* valueName, uint32_t type, const char* bytes, int size) {
    return platform::SetPrinterDataExA(printer, PrinterSettingsSync::kPrinterDataKey, valueName, type,
                                       reinterpret_cast<const uint8_t*>(bytes),
                                       static_cast<uint32_t>(size)) == platform::kErrorSuccess;
}

} // namespace

IPrinterSettingsSync* FactoryPrinterSettingsSync::Build() {
    return new (std::nothrow) PrinterSettingsSync();
}

PrinterSettingsSync::PrinterSettingsSync() {
    Clear();
}

void PrinterSettingsSync::Clear() {
    std::memset(bytes_, 0, sizeof(bytes_));
    usedBytes_ = 1;
}

bool PrinterSettingsSync::Load(platform::PrinterHandle printer, const char* valueName) {
    if (printer == nullptr || valueName == nullptr) {
        return false;
    }
    std::memset(bytes_, 0, sizeof(bytes_));
    uint32_t type = 0;
    uint32_t size = 0;
    lastLoadError_ = platform::GetPrinterDataExA(printer, kPrinterDataKey, valueName, &type,
                                                 reinterpret_cast<uint8_t*>(bytes_), kBufferBytes, &size);
    if (lastLoadError_ == platform::kErrorSuccess && size >= static_cast<uint32_t>(kBufferBytes)) {
        lastLoadError_ = platform::kErrorMoreData;
    }
    if (lastLoadError_ != platform::kErrorSuccess) {
        std::memset(bytes_, 0, sizeof(bytes_));
        usedBytes_ = 0;
        return false;
    }
    usedBytes_ = size == 0 ? 1 : static_cast<int>(size);
    NormaliseLoaded();
    return true;
}

void PrinterSettingsSync::NormaliseLoaded() {
    // Walk the pairs by the stored size; a list must end right after a value's terminator with one more
    // terminator. Anything else is cut at the last complete pair, so that appending never overwrites text.
    int offset = 0;
    int lastPairEnd = 0;
    while (offset < usedBytes_ - 1) {
        const int keyEnd = offset + TextBytes(offset);
        if (keyEnd >= usedBytes_ - 1) {
            break;
        }
        const int valueStart = keyEnd + 1;
        const int valueEnd = valueStart + TextBytes(valueStart);
        if (valueEnd >= usedBytes_) {
            break;
        }
        offset = valueEnd + 1;
        lastPairEnd = offset;
    }
    if (lastPairEnd == usedBytes_ - 1 && bytes_[lastPairEnd] == 0) {
        return;
    }
    std::memset(bytes_ + lastPairEnd, 0, sizeof(bytes_) - lastPairEnd);
    usedBytes_ = lastPairEnd + 1;
}

bool PrinterSettingsSync::Save(platform::PrinterHandle printer, const char* valueName) {
    if (usedBytes_ <= 0 || printer == nullptr || valueName == nullptr) {
        return false;
    }
    if (Store(printer, valueName, platform::REG_MULTI_SZ, bytes_, usedBytes_)) {
        return true;
    }
    // A value of another kind that refuses the list is replaced by an empty text first, then stored again.
    const char emptyText[1] = {0};
    if (!Store(printer, valueName, platform::REG_SZ, emptyText, sizeof(emptyText))) {
        return false;
    }
    return Store(printer, valueName, platform::REG_MULTI_SZ, bytes_, usedBytes_);
}

int PrinterSettingsSync::TextBytes(int offset) const {
    int length = 0;
    while (offset + length < usedBytes_ && bytes_[offset + length] != 0) {
        ++length;
    }
    return length;
}

int PrinterSettingsSync::FindKey(const char* key) const {
    const int keyBytes = static_cast<int>(std::strlen(key));
    int offset = 0;
    // The final terminator is not a key.
    while (offset < usedBytes_ - 1) {
        const int length = TextBytes(offset);
        if (length == keyBytes && std::memcmp(bytes_ + offset, key, keyBytes) == 0) {
            return offset;
        }
        int next = offset + length + 1;
        if (next < usedBytes_) {
            next += TextBytes(next) + 1;
        }
        if (next <= offset || next >= usedBytes_) {
            return -1;
        }
        offset = next;
    }
    return -1;
}

const char* PrinterSettingsSync::GetValue(const char* key) {
    if (key == nullptr || usedBytes_ <= 0) {
        return nullptr;
    }
    const int offset = FindKey(key);
    if (offset < 0) {
        return nullptr;
    }
    const int value = offset + TextBytes(offset) + 1;
    return value < usedBytes_ ? bytes_ + value : nullptr;
}

bool PrinterSettingsSync::AddValue(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    if (usedBytes_ <= 0) {
        return true;
    }
    const size_t keyBytes = std::strlen(key);
    const size_t valueBytes = std::strlen(value);
    const long long grown = static_cast<long long>(usedBytes_) + static_cast<long long>(keyBytes + valueBytes + 2);
    if (grown >= kBufferBytes) {
        return false;
    }
    int at = usedBytes_ - 1;
    std::memcpy(bytes_ + at, key, keyBytes);
    at += static_cast<int>(keyBytes);
    bytes_[at++] = 0;
    std::memcpy(bytes_ + at, value, valueBytes);
    at += static_cast<int>(valueBytes);
    bytes_[at++] = 0;
    bytes_[at] = 0;
    usedBytes_ = static_cast<int>(grown);
    return true;
}

bool PrinterSettingsSync::RemoveValue(const char* key) {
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
    int end = offset + TextBytes(offset) + 1;
    if (end < usedBytes_ - 1) {
        end += TextBytes(end) + 1;
    }
    const int pairBytes = end - offset;
    std::memmove(bytes_ + offset, bytes_ + end, usedBytes_ - end);
    std::memset(bytes_ + usedBytes_ - pairBytes, 0, pairBytes);
    usedBytes_ -= pairBytes;
    return true;
}

bool PrinterSettingsSync::SetValue(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    if (usedBytes_ <= 0) {
        return true;
    }
    const int offset = FindKey(key);
    long long grown =
        static_cast<long long>(usedBytes_) + static_cast<long long>(std::strlen(key) + std::strlen(value) + 2);
    if (offset >= 0) {
        const int valueStart = offset + TextBytes(offset) + 1;
        grown -= valueStart - offset + TextBytes(valueStart) + 1;
    }
    // Refused before anything is removed, so an oversized text never makes the stored pair disappear.
    if (grown >= kBufferBytes) {
        return false;
    }
    return RemoveValue(key) && AddValue(key, value);
}

} // namespace service
} // namespace intersettings
