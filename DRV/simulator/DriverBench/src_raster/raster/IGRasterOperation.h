#pragma once
// Moves dots from a source supervisor into the operation's destination supervisor over the rectangles of an
// iterator (the whole working media without one), changing them on the way. The destination reads (x, y),
// the source (fx(x, y, w, h), fy(x, y, w, h)). A given iterator stays the caller's.
#include "raster/ILGRectIterator.h"
#include "raster/RasterFunctions.h"
#include "store/IGDataSupervisor.h"

namespace kyvgdi {

class IGRasterOperation {
public:
    // False when an operand is missing.
    virtual bool apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator,
                       CoordinateFunction fx, CoordinateFunction fy) = 0;
    virtual ~IGRasterOperation() = default;
};

} // namespace kyvgdi
