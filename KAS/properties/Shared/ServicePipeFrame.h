#pragma once
// One frame of the properties host's services pipe: every pipe message after the 4-byte client type is one
// frame of exactly 2064 bytes, little-endian:
//   0    4     frame count   slices of 2048 bytes that hold the whole message (2048 bytes: 1, 2049: 2)
//   4    2048  data          this frame's slice; bytes after the slice are zero
//   2052 4     total length  bytes of the whole message, the same in every frame of it
//   2056 4     data length   valid bytes of data: 2048 in every frame but the last
//   2060 1     flag          acknowledgement and result: 0 or 1
//   2061 3     padding
// The side that receives a frame answers with an echo: the same bytes with the flag set.
#include <array>
#include <cstddef>
#include <cstdint>

class ServicePipeFrame {
public:
    static constexpr size_t kSize = 2064;
    static constexpr uint32_t kDataCapacity = 2048;
    // The largest message a side accepts: a firmware image travels as Base64 inside a Base64 parameter, so
    // the largest messages are some tens of MiB; anything above this is a broken or hostile frame.
    static constexpr uint32_t kMaxTotalLength = 64u * 1024u * 1024u;

    // An all-zero frame.
    ServicePipeFrame();

    // ceil(total / 2048): the frame count of a message of that length (0 for an empty message).
    static uint32_t FrameCountFor(uint32_t totalLength);

    uint32_t FrameCount() const;
    uint32_t TotalLength() const;
    uint32_t DataLength() const;
    uint8_t Flag() const;
    void SetFrameCount(uint32_t value);
    void SetTotalLength(uint32_t value);
    void SetFlag(uint8_t value);

    // Clears the data field, copies length (at most 2048) bytes into it and sets the data length.
    void SetSlice(const uint8_t* data, uint32_t length);
    const uint8_t* Data() const { return bytes_.data() + kDataOffset; }

    // Whether this frame can be frame `index` (1-based) of a message whose first frame gave frameCount and
    // totalLength: the same count and total, a data length of 2048 before the last frame and the rest in it.
    bool FitsMessage(uint32_t index, uint32_t frameCount, uint32_t totalLength) const;
    // Whether a first frame announces a message this side accepts: a total of at most kMaxTotalLength and a
    // frame count of exactly FrameCountFor(total).
    bool AnnouncesValidMessage() const;

    uint8_t* Bytes() { return bytes_.data(); }
    const uint8_t* Bytes() const { return bytes_.data(); }

private:
    static constexpr size_t kCountOffset = 0;
    static constexpr size_t kDataOffset = 4;
    static constexpr size_t kTotalOffset = 2052;
    static constexpr size_t kDataLengthOffset = 2056;
    static constexpr size_t kFlagOffset = 2060;

    uint32_t ReadU32(size_t offset) const;
    void WriteU32(size_t offset, uint32_t value);

    std::array<uint8_t, kSize> bytes_;
};
