#pragma once
// The orientation codes of the bitmap and 1-bit stores: where card dot (x, y) is stored, W' x H' being the
// stored width and height.
//   0: (x, H' - y - 1)          bitmaps, bottom row first
//   1: (W' - x - 1, y)          code 0 turned by 180 degrees
//   2: (W' - y - 1, H' - x - 1) black and overlay panels: transposed and turned
//   3: (y, x)                   transposed
#include "store/PixelRun.h"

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

// Where a straight run of card dots lies in a store of w x h stored dots: the stored index (y' x w + x') of
// its first and last dot and the index step from one dot to the next. False when a dot lies outside.
inline bool storedRun(const PixelRun& run, uint32_t code, uint32_t w, uint32_t h, int64_t* first, int64_t* last,
                      int64_t* step) {
    if (run.count == 0) {
        return false;
    }
    const StoredPoint a = storedPoint(code, run.x, run.y, w, h);
    const StoredPoint b = storedPoint(code, run.lastX(), run.lastY(), w, h);
    auto inside = [&](const StoredPoint& p) { return p.x >= 0 && p.y >= 0 && p.x < w && p.y < h; };
    if (!inside(a) || !inside(b)) {
        return false;
    }
    const StoredPoint n = storedPoint(code, run.x + run.dx, run.y + run.dy, w, h);
    *first = a.y * w + a.x;
    *last = b.y * w + b.x;
    *step = (n.y - a.y) * w + (n.x - a.x);
    return true;
}

// Codes 2 and 3 store the card transposed.
inline bool isTransposed(uint32_t code) {
    return code == 2 || code == 3;
}

} // namespace kyvgdi
