#pragma once
// The orientation codes of the bitmap and 1-bit stores: where card dot (x, y) is stored, W' x H' being the
// stored width and height.
//   0: (x, H' - y - 1)          bitmaps, bottom row first
//   1: (W' - x - 1, y)          code 0 turned by 180 degrees
//   2: (W' - y - 1, H' - x - 1) black and overlay panels: transposed and turned
//   3: (y, x)                   transposed
#include <cstdint>

namespace kyvgdi {

struct StoredPoint {
    int64_t x;
    int64_t y;
};

inline StoredPoint storedPoint(uint32_t code, int64_t x, int64_t y, int64_t w, int64_t h) {
    switch (code) {
    case 1:
        return {w - x - 1, y};
    case 2:
        return {w - y - 1, h - x - 1};
    case 3:
        return {y, x};
    default:
        return {x, h - y - 1};
    }
}

// Codes 2 and 3 store the card transposed.
inline bool isTransposed(uint32_t code) {
    return code == 2 || code == 3;
}

} // namespace kyvgdi
