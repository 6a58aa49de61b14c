#pragma once
// A rectangle of a face: a text region (type = its kind, band -1) or the part of one in a band (band >= 0).
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {
namespace rectangle {

class GRect {
public:
    // Coordinates of 0 or less are stored as 0.
    GRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t type, int32_t band)
        : left(positive(left)), right(positive(right)), top(positive(top)), bottom(positive(bottom)), type(type),
          band(band) {}
    virtual ~GRect() = default;

    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
    uint8_t type;
    int32_t band;

private:
    static int32_t positive(int32_t value) { return value <= 0 ? 0 : value; }
};

} // namespace rectangle
} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
