/*
 * Offers a single rectangle through the iterator interface: current_ starts true and next clears
 * it for good, so an object serves one walk, and transform and flipY leave the rectangle alone.
 */
#pragma once
// One rectangle: the whole media.
#include "raster/ILGRectIterator.h"

namespace kyvgdi {

class TrivialLGRectIterator : public ILGRectIterator {
public:
    TrivialLGRectIterator(uint32_t width, uint32_t height) : rect_(0, 0, width, height, 0, -1) {}
    bool begin() override;
    bool hasCurrent() override { return current_; }
    GRect* getRect() override { return &rect_; }
    void next() override { current_ = false; }
    void transform(uint32_t, uint32_t, uint32_t) override {}
    void flipY(uint32_t) override {}
    void debug() override;

private:
    GRect rect_;
    bool current_ = true;
};

} // namespace kyvgdi
