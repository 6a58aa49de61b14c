#pragma once
// The driver settings block in the private part of a DEVMODE (the driver's layout, little-endian): when the
// private part is longer than 10 bytes, the 16-bit number at its offset 8 is the block's offset from the
// private part's start, else the block starts there. Block: 4 bytes left alone, the tag 0x4B593031, the
// version 1, the content's length (each 32-bit), then the content: a settings list of at most 16256 bytes.
// Every offset and length is checked against the private part: nothing is read or written outside it.
#include "platform/PrinterApi.h"

#include <cstddef>
#include <cstdint>

namespace KyvSettingInternal {

class PrivateSettingsBlock {
public:
    static constexpr uint32_t kTag = 0x4B593031;
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kMaxContent = 16256;

    enum class Result {
        Found,
        BadLocation, // the offset, or the header there, does not lie inside the private part
        BadHeader    // wrong tag or version, or a recorded length that runs past the private part
    };

    // privatePart: the dmDriverExtra bytes after the public part. The block is not changed.
    Result Locate(uint8_t* privatePart, size_t privateSize);

    // Locate on the private part of devMode (the dmDriverExtra bytes after its dmSize bytes). False when not
    // Found, logged at level 3 as "<operation> failed : Incorrect private devmod 1" (BadLocation) or "... 2"
    // (BadHeader) with owner as the logging object.
    bool LocateInDevmode(platform::DEVMODEW* devMode, const char* operation, const void* owner);

    // After Found: the content and its recorded length (the length lies inside the private part and within
    // kMaxContent, else Locate reported BadHeader).
    const uint8_t* Content() const { return content_; }
    uint32_t RecordedLength() const { return recordedLength_; }
    // The room for content: to the private part's end, at most kMaxContent bytes.
    uint8_t* MutableContent() { return content_; }
    size_t Capacity() const { return capacity_; }
    // Stores the content's length in the header.
    void SetRecordedLength(uint32_t length);

private:
    uint8_t* header_ = nullptr;
    uint8_t* content_ = nullptr;
    size_t capacity_ = 0;
    uint32_t recordedLength_ = 0;
};

} // namespace KyvSettingInternal
