#pragma once
// Walks the rectangles of a text-region list (not owned). Each rectangle's tag is the black level used
// inside it (0: the level in force at begin), restored when the walk ends.
#include "infra/StdLGRect.h"
#include "raster/ILGRectIterator.h"

namespace kyvgdi {

class StdLGRectIterator : public ILGRectIterator {
public:
    explicit StdLGRectIterator(StdLGRect* list) : list_(list) {}
    bool begin() override;
    bool hasCurrent() override;
    GRect* getRect() override;
    void next() override { ++index_; }
    void transform(uint32_t orientation, uint32_t width, uint32_t height) override;
    void flipY(uint32_t height) override;
    void debug() override;

private:
    StdLGRect* list_;
    size_t index_ = 0;
    uint8_t savedBlackLevel_ = 0;
    bool restored_ = false;
};

} // namespace kyvgdi
