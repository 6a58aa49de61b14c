#pragma once
// A dot of the 1-bit stores: 0 off, anything else on; its components read 255 when on.
#include "store/IPixel.h"

namespace kyvgdi {

class MonochromePixel : public IPixel {
public:
    explicit MonochromePixel(uint8_t dot = 0) : dot_(dot) {}
    void set(uint8_t value) override { dot_ = value; }
    void setComponents(uint8_t c0, uint8_t c1, uint8_t c2) override { dot_ = (c0 | c1 | c2) != 0 ? 1 : 0; }
    uint8_t component0() const override { return dot_ != 0 ? 255 : 0; }
    uint8_t component1() const override { return component0(); }
    uint8_t component2() const override { return component0(); }
    bool isBlack() const override { return dot_ != 0; }
    bool isDark() const override { return dot_ != 0; }
    bool isColor() const override { return false; }

private:
    uint8_t dot_;
};

} // namespace kyvgdi
