/*
 * Traces the one rectangle at the start of a walk; begin leaves the position of the walk as it is.
 */
#include "raster/TrivialLGRectIterator.h"

#include "infra/Trace.h"

namespace kyvgdi {

bool TrivialLGRectIterator::begin() {
    debug();
    return true;
}

void TrivialLGRectIterator::debug() {
    trace("[KYVERN UNIDRIVER][TrivialLGRectIterator::debug] Trivial Rect list - RECT(%ld, %ld, %ld, %ld)\r\n",
          rect_.left, rect_.top, rect_.right, rect_.bottom);
}

} // namespace kyvgdi
