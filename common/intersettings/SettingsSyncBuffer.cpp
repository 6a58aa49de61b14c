/*
 * Keeps a list of key/value texts packed in one byte array, with usedSize_ telling how much of it
 * counts. Load or ReadFromBuffer fills the array, the value methods edit it in place, and Save or
 * WriteToBuffer passes the used bytes on. Lookups go through FindKey, which steps from pair to
 * pair with TextLength. A used size of 0 marks an invalid buffer: Save refuses it and the editing
 * methods leave it as it is until Clear, Load or ReadFromBuffer makes it valid again.
 */
#include "SettingsSyncBuffer.h"

#include "platform/Registry.h"
#include "platform/WinError.h"

#include <cstring>

namespace intersettings {

namespace {

constexpr uint32_t kRegSz = static_cast<uint32_t>(platform::registry::ValueType::String);
constexpr uint32_t kRegMultiSz = static_cast<uint32_t>(platform::registry::ValueType::MultiString);

} // namespace

SettingsSyncBuffer::SettingsSyncBuffer() {
    Clear();
}

void SettingsSyncBuffer::Clear() {
    std::memset(buffer_, 0, sizeof(buffer_));
    usedSize_ = 1;
}

bool SettingsSyncBuffer::Load(platform::PrinterHandle printer, const char* valueName) {
    if (printer == nullptr || valueName == nullptr) {
        return false;
    }
    uint32_t type = 0;
    uint32_t needed = 0;
    std::memset(buffer_, 0, sizeof(buffer_));
    uint32_t error =
        platform::GetPrinterDataExA(printer, kPrinterDataKey, valueName, &type, buffer_, kBufferSize, &needed);
    if (error == platform::kErrorFileNotFound) {
        Clear();
        return true;
    }
    // The last byte must stay the list's final zero: a value that fills the whole buffer is refused too.
    if (error != platform::kErrorSuccess || needed >= static_cast<uint32_t>(kBufferSize)) {
        std::memset(buffer_, 0, sizeof(buffer_));
        usedSize_ = 0;
        return false;
    }
    usedSize_ = static_cast<int>(needed);
    // A value that starts with a zero counts as an empty list whatever follows it. Used size 1
    // matters here, since 0 would mark the buffer invalid and block later changes.
    if (usedSize_ == 0 || buffer_[0] == 0) {
        std::memset(buffer_, 0, sizeof(buffer_));
        usedSize_ = 1;
    }
    return true;
}

bool SettingsSyncBuffer::Save(platform::PrinterHandle printer, const char* valueName) {
    if (usedSize_ <= 0 || valueName == nullptr || printer == nullptr) {
        return false;
    }
    uint32_t size = static_cast<uint32_t>(usedSize_);
    if (platform::SetPrinterDataExA(printer, kPrinterDataKey, valueName, kRegMultiSz, buffer_, size) ==
        platform::kErrorSuccess) {
        return true;
    }
    // A value of another type that the spooler refused to overwrite: replace it by a plain one first.
    const uint8_t zero = 0;
    if (platform::SetPrinterDataExA(printer, kPrinterDataKey, valueName, kRegSz, &zero, 1) != platform::kErrorSuccess) {
        return false;
    }
    return platform::SetPrinterDataExA(printer, kPrinterDataKey, valueName, kRegMultiSz, buffer_, size) ==
           platform::kErrorSuccess;
}

bool SettingsSyncBuffer::ReadFromBuffer(const uint8_t* bytes, int length) {
    // The old list is dropped before the arguments are checked, so each refusal below leaves the
    // buffer invalid rather than with its earlier content.
    std::memset(buffer_, 0, sizeof(buffer_));
    usedSize_ = 0;
    if (bytes == nullptr || length <= 0 || length > kBufferSize - 1) {
        return false;
    }
    std::memcpy(buffer_, bytes, static_cast<size_t>(length));
    usedSize_ = length;
    return true;
}

bool SettingsSyncBuffer::WriteToBuffer(uint8_t* destination, int* size) {
    if (destination == nullptr || size == nullptr) {
        return false;
    }
    if (*size > 0) {
        std::memset(destination, 0, static_cast<size_t>(*size));
    }
    // Equal sizes are refused too: a list of 9 bytes needs a destination of at least 10.
    if (usedSize_ >= *size) {
        *size = 0;
        return false;
    }
    std::memcpy(destination, buffer_, static_cast<size_t>(usedSize_));
    *size = usedSize_;
    return true;
}

int SettingsSyncBuffer::TextLength(int offset) const {
    int end = offset;
    // An offset at or past the used size gives length 0, so callers may step beyond the last pair
    // without a check of their own.
    while (end < usedSize_ && buffer_[end] != 0) {
        ++end;
    }
    return end - offset;
}

int SettingsSyncBuffer::FindKey(const char* key) const {
    if (key == nullptr) {
        return -1;
    }
    size_t keyLength = std::strlen(key);
    int offset = 0;
    // Visits the starts of pairs: for a=b, b=c the bytes are a 0 b 0 b 0 c 0 0 and the offsets
    // tried are 0, 4 and 8. The b at offset 2 is a value and is skipped.
    while (offset < usedSize_) {
        int length = TextLength(offset);
        if (static_cast<size_t>(length) == keyLength && std::memcmp(buffer_ + offset, key, keyLength) == 0 &&
            offset + length < usedSize_) {
            // An empty key matches only where a pair starts, never the list's final zero.
            if (length > 0 || offset + 1 < usedSize_) {
                return offset;
            }
        }
        int next = offset + length + 1; // past the key and its terminator
        next += TextLength(next) + 1;   // past its value and terminator
        if (next <= offset) {
            break;
        }
        offset = next;
    }
    return -1;
}

const char* SettingsSyncBuffer::GetValue(const char* key) {
    int offset = FindKey(key);
    if (offset < 0) {
        return nullptr;
    }
    // Skips the key and its terminator; for k=v at offset 0 the value is at 0 + 1 + 1 = 2.
    int value = offset + TextLength(offset) + 1;
    if (value >= usedSize_) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(buffer_ + value);
}

bool SettingsSyncBuffer::AddValue(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    if (usedSize_ <= 0) {
        return true; // an invalid buffer takes no pair, and cannot be saved
    }
    size_t keyLength = std::strlen(key);
    size_t valueLength = std::strlen(value);
    // The list keeps its final zero inside the buffer, with the last byte to spare.
    if (static_cast<size_t>(usedSize_) + keyLength + valueLength + 2 >= static_cast<size_t>(kBufferSize)) {
        return false;
    }
    // Starts on the list's final zero, which the key overwrites; a new final zero follows the
    // value. Adding k=v to an empty list writes k 0 v 0 0 and raises the used size from 1 to 5.
    uint8_t* at = buffer_ + usedSize_ - 1;
    std::memcpy(at, key, keyLength + 1);
    at += keyLength + 1;
    std::memcpy(at, value, valueLength + 1);
    at += valueLength + 1;
    *at = 0;
    usedSize_ += static_cast<int>(keyLength + valueLength + 2);
    return true;
}

bool SettingsSyncBuffer::RemoveValue(const char* key) {
    if (key == nullptr) {
        return false;
    }
    int offset = FindKey(key);
    if (offset < 0) {
        return true;
    }
    int end = offset + TextLength(offset) + 1;
    end += TextLength(end) + 1;
    // A last pair without its value puts end past the used bytes; without the cap, the count given
    // to memmove would wrap to a huge number.
    if (end > usedSize_) {
        end = usedSize_;
    }
    int pairLength = end - offset;
    std::memmove(buffer_ + offset, buffer_ + end, static_cast<size_t>(usedSize_ - end));
    usedSize_ -= pairLength;
    // Wipes what the shift left behind. Removing a pair of 4 bytes at offset 0 from a list of 9
    // moves 5 bytes down and zeroes offsets 5 to 8.
    std::memset(buffer_ + usedSize_, 0, static_cast<size_t>(pairLength));
    return true;
}

bool SettingsSyncBuffer::SetValue(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) {
        return false;
    }
    if (usedSize_ <= 0) {
        return true; // as AddValue
    }
    // The new pair must fit once the old one is gone; otherwise nothing changes.
    size_t oldPair = 0;
    int offset = FindKey(key);
    if (offset >= 0) {
        int end = offset + TextLength(offset) + 1;
        end += TextLength(end) + 1;
        oldPair = static_cast<size_t>((end > usedSize_ ? usedSize_ : end) - offset);
    }
    // The used size the list would have afterwards: with 9 bytes used, replacing k=v by k=vv gives
    // 9 - 4 + 1 + 2 + 2 = 10. The limit is the one AddValue applies, so the add cannot be refused
    // once the old pair has been removed.
    size_t after = static_cast<size_t>(usedSize_) - oldPair + std::strlen(key) + std::strlen(value) + 2;
    if (after >= static_cast<size_t>(kBufferSize)) {
        return false;
    }
    // AddValue reads key and value after RemoveValue has shifted the bytes, so both must be texts
    // held outside this buffer, not pointers from GetValue.
    return RemoveValue(key) && AddValue(key, value);
}

} // namespace intersettings
