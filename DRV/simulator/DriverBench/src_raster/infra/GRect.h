#pragma once
// One rectangle of a face: a text region (tag = the black level inside it, 0 = the face's own level), or a
// band rectangle (bandId >= 0). right and bottom are exclusive bounds for the raster operations.
#include <cstdint>

namespace kyvgdi {

class GRect {
public:
    // Negative coordinates are clamped to 0.
    GRect(int64_t left, int64_t top, int64_t right, int64_t bottom, uint8_t tag = 0, int32_t bandId = -1)
        : left(clamp(left)), right(clamp(right)), top(clamp(top)), bottom(clamp(bottom)), tag(tag), bandId(bandId) {}
    virtual ~GRect() = default;

    uint32_t left;
    uint32_t right;
    uint32_t top;
    uint32_t bottom;
    uint8_t tag;
    int32_t bandId;

private:
    static uint32_t clamp(int64_t v) { return v < 0 ? 0 : (v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v)); }
};

} // namespace kyvgdi
