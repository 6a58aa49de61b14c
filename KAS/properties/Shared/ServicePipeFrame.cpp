/*
 * Lays out one fixed-size frame of a message that is cut into slices: a header of little-endian
 * numbers and a flag byte, then the data area. A sender fills in the counts and a slice; a
 * receiver can check the announced sizes with AnnouncesValidMessage and each frame's place in the
 * message with FitsMessage.
 */
#include "ServicePipeFrame.h"

#include <algorithm>
#include <cstring>

ServicePipeFrame::ServicePipeFrame() {
    bytes_.fill(0);
}

uint32_t ServicePipeFrame::FrameCountFor(uint32_t totalLength) {
    // Rounds up without adding to totalLength first, which could overflow. A total of 0 needs 0
    // frames; two full slices and one byte need 3.
    return totalLength / kDataCapacity + (totalLength % kDataCapacity != 0 ? 1 : 0);
}

uint32_t ServicePipeFrame::FrameCount() const {
    return ReadU32(kCountOffset);
}
uint32_t ServicePipeFrame::TotalLength() const {
    return ReadU32(kTotalOffset);
}
uint32_t ServicePipeFrame::DataLength() const {
    return ReadU32(kDataLengthOffset);
}
uint8_t ServicePipeFrame::Flag() const {
    return bytes_[kFlagOffset];
}
void ServicePipeFrame::SetFrameCount(uint32_t value) {
    WriteU32(kCountOffset, value);
}
void ServicePipeFrame::SetTotalLength(uint32_t value) {
    WriteU32(kTotalOffset, value);
}
void ServicePipeFrame::SetFlag(uint8_t value) {
    bytes_[kFlagOffset] = value;
}

void ServicePipeFrame::SetSlice(const uint8_t* data, uint32_t length) {
    // A longer slice is cut silently; DataLength then tells how much was taken.
    length = std::min(length, kDataCapacity);
    // The whole area is zeroed, so a short slice carries no bytes of an earlier one.
    std::memset(bytes_.data() + kDataOffset, 0, kDataCapacity);
    if (length > 0) {
        std::memcpy(bytes_.data() + kDataOffset, data, length);
    }
    WriteU32(kDataLengthOffset, length);
}

// index counts from 1. Every frame but the last must be full: for two full slices and one byte,
// frames 1 and 2 carry kDataCapacity bytes and frame 3 carries 1. The caller's frameCount must
// agree with totalLength, or the subtraction for the last frame can wrap.
bool ServicePipeFrame::FitsMessage(uint32_t index, uint32_t frameCount, uint32_t totalLength) const {
    if (index == 0 || index > frameCount || FrameCount() != frameCount || TotalLength() != totalLength) {
        return false;
    }
    const uint32_t before = (index - 1) * kDataCapacity; // no overflow: frameCount fits a 64 MiB total
    const uint32_t expected = index < frameCount ? kDataCapacity : totalLength - before;
    return DataLength() == expected;
}

bool ServicePipeFrame::AnnouncesValidMessage() const {
    // An empty message is valid only with a frame count of 0.
    return TotalLength() <= kMaxTotalLength && FrameCount() == FrameCountFor(TotalLength());
}

uint32_t ServicePipeFrame::ReadU32(size_t offset) const {
    // Each byte is widened before its shift, so a high top byte does not run into the sign of an
    // int. Bytes 1, 2, 0, 0 read as 513.
    return static_cast<uint32_t>(bytes_[offset]) | static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes_[offset + 2]) << 16 | static_cast<uint32_t>(bytes_[offset + 3]) << 24;
}

void ServicePipeFrame::WriteU32(size_t offset, uint32_t value) {
    bytes_[offset] = static_cast<uint8_t>(value);
    bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
    bytes_[offset + 2] = static_cast<uint8_t>(value >> 16);
    bytes_[offset + 3] = static_cast<uint8_t>(value >> 24);
}
