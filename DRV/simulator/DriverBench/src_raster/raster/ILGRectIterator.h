#pragma once
// Walks the rectangles a raster operation covers.
#include "infra/GRect.h"

#include <cstdint>

namespace kyvgdi {

class ILGRectIterator {
public:
    // Starts the walk; true to go on.
    virtual bool begin() = 0;
    virtual bool hasCurrent() = 0;
    virtual GRect* getRect() = 0;
    virtual void next() = 0;
    // Rewrites every rectangle into the storage coordinates of orientation o on a w x h media.
    virtual void transform(uint32_t orientation, uint32_t width, uint32_t height) = 0;
    virtual void flipY(uint32_t height) = 0;
    virtual void debug() = 0;
    virtual ~ILGRectIterator() = default;
};

} // namespace kyvgdi
