#pragma once
// A straight run of dots in card coordinates, for the raster loops that move a whole column or row at once:
// count dots from (x, y), each the next at (x + dx, y + dy). A run's dots carry what a pixel read there would
// hold: the three components and the pixel's isBlack.
#include <cstdint>

namespace kyvgdi {

struct PixelRun {
    int x;
    int y;
    int dx;
    int dy;
    uint32_t count;

    int xAt(uint32_t i) const { return x + int(i) * dx; }
    int yAt(uint32_t i) const { return y + int(i) * dy; }
    int lastX() const { return xAt(count - 1); }
    int lastY() const { return yAt(count - 1); }
};

struct RunDot {
    uint8_t c0;
    uint8_t c1;
    uint8_t c2;
    // A read fills it as the reading supervisor's pixel answers isBlack; a write stores it where a 1-bit store
    // stores a pixel's isBlack.
    uint8_t black;
};

} // namespace kyvgdi
