/*
 * Finds the settings block inside a DEVMODE's private bytes and hands out pointers into that
 * memory, so the DEVMODE must outlive their use. LocateInDevmode derives the private part and logs
 * what Locate rejects. Content, capacity and length are filled in only once every check has
 * passed.
 */
#include "PrivateSettingsBlock.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

namespace {

// Where the private part's own header keeps the block's offset, and from which size it has one.
constexpr size_t kOffsetField = 8;
// From this size on, both offset bytes (8 and 9) lie inside the private part.
constexpr size_t kSmallestWithOffset = 11;

// Assembling the number byte by byte works at any alignment, which matters because the block's
// offset can be odd.
uint32_t Read32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

void Write32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

} // namespace

PrivateSettingsBlock::Result PrivateSettingsBlock::Locate(uint8_t* privatePart, size_t privateSize) {
    // Resetting first means a failed Locate leaves no pointer from an earlier one, and
    // SetRecordedLength then does nothing.
    header_ = nullptr;
    content_ = nullptr;
    capacity_ = 0;
    recordedLength_ = 0;
    if (privatePart == nullptr) {
        return Result::BadLocation;
    }
    size_t offset = 0;
    if (privateSize >= kSmallestWithOffset) {
        offset = static_cast<size_t>(privatePart[kOffsetField]) | static_cast<size_t>(privatePart[kOffsetField + 1])
                                                                      << 8;
    }
    // The first test keeps the subtraction from wrapping below zero. In a private part of 100
    // bytes, offset 84 leaves exactly the 16 header bytes and a capacity of 0, while offset 85 is
    // a BadLocation.
    if (offset >= privateSize || privateSize - offset < kHeaderSize) {
        return Result::BadLocation;
    }
    uint8_t* header = privatePart + offset;
    if (Read32(header + 4) != kTag || Read32(header + 8) != kVersion) {
        return Result::BadHeader;
    }
    size_t room = privateSize - offset - kHeaderSize;
    size_t capacity = room < kMaxContent ? room : kMaxContent;
    uint32_t length = Read32(header + 12);
    // Checking against the capacity covers both limits at once, the end of the private part and
    // kMaxContent.
    if (length > capacity) {
        return Result::BadHeader;
    }
    header_ = header;
    content_ = header + kHeaderSize;
    capacity_ = capacity;
    recordedLength_ = length;
    return Result::Found;
}

void PrivateSettingsBlock::SetRecordedLength(uint32_t length) {
    if (header_ != nullptr) {
        Write32(header_ + 12, length);
        recordedLength_ = length;
    }
}

bool PrivateSettingsBlock::LocateInDevmode(platform::DEVMODEW* devMode, const char* operation, const void* owner) {
    // The private part starts dmSize bytes after the DEVMODE's start. devMode is read without a
    // null check, so the caller must pass a valid one.
    const Result located = Locate(reinterpret_cast<uint8_t*>(devMode) + devMode->dmSize, devMode->dmDriverExtra);
    if (located == Result::BadLocation) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, owner, "%S failed : Incorrect private devmod 1", operation);
        return false;
    }
    if (located == Result::BadHeader) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, owner, "%S failed : Incorrect private devmod 2", operation);
        return false;
    }
    return true;
}

} // namespace KyvSettingInternal
