#pragma once
// One dot carried between stores. Components are ink amounts (0 none .. 255 full) of yellow, magenta, cyan.
// The black and dark levels are engine-wide (one engine thread): a face sets them before its raster work.
#include <cstdint>

namespace kyvgdi {

class IPixel {
public:
    // Colour pixel: all components 255 when value is non-zero, else 0. Monochrome pixel: stores the value.
    virtual void set(uint8_t value) = 0;
    virtual void setComponents(uint8_t c0, uint8_t c1, uint8_t c2) = 0;
    virtual uint8_t component0() const = 0;
    virtual uint8_t component1() const = 0;
    virtual uint8_t component2() const = 0;
    // Colour: c0 + c1 + c2 >= 3 x black level (dark level). Monochrome: the dot.
    virtual bool isBlack() const = 0;
    virtual bool isDark() const = 0;
    virtual bool isColor() const = 0;
    virtual ~IPixel() = default;

    static void setBlackLevel(uint32_t level); // limited to 255, traced
    static void setDarkLevel(uint32_t level);
    static uint8_t blackLevel() { return blackLevel_; }
    static uint8_t darkLevel() { return darkLevel_; }

private:
    static uint8_t blackLevel_;
    static uint8_t darkLevel_;
};

} // namespace kyvgdi
