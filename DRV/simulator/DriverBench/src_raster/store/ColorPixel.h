/*
 * Holds three components and judges black and dark by their sum against levels shared by all
 * pixels, so a change of level also changes the answer for existing pixels.
 */
#pragma once
// A dot of the colour stores: three ink amounts.
#include "store/IPixel.h"

namespace kyvgdi {

class ColorPixel : public IPixel {
public:
    ColorPixel(uint8_t c0 = 0, uint8_t c1 = 0, uint8_t c2 = 0) : c_{c0, c1, c2} {}
    void set(uint8_t value) override { c_[0] = c_[1] = c_[2] = value != 0 ? 255 : 0; }
    void setComponents(uint8_t c0, uint8_t c1, uint8_t c2) override {
        c_[0] = c0;
        c_[1] = c1;
        c_[2] = c2;
    }
    uint8_t component0() const override { return c_[0]; }
    uint8_t component1() const override { return c_[1]; }
    uint8_t component2() const override { return c_[2]; }
    // Comparing the sum with three times the level avoids a rounded average: at level 128 the
    // limit is 384, so (255, 129, 0) is black and (255, 128, 0) is not.
    bool isBlack() const override { return sum() >= 3u * blackLevel(); }
    bool isDark() const override { return sum() >= 3u * darkLevel(); }
    bool isColor() const override { return true; }
    unsigned sum() const { return unsigned(c_[0]) + c_[1] + c_[2]; }

private:
    uint8_t c_[3];
};

} // namespace kyvgdi
