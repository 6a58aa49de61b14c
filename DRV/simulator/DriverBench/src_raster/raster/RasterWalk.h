#pragma once
// The common walk of the raster operations: for each rectangle, x from left to right - 1 (outer) and y
// from top to bottom - 1 (inner), bounded by the working media (dots outside a store are ignored by it).
#include "raster/ILGRectIterator.h"
#include "raster/TrivialLGRectIterator.h"

#include <algorithm>
#include <memory>

namespace kyvgdi {

template <typename Step> bool walkRectangles(ILGRectIterator* given, uint32_t w, uint32_t h, Step step) {
    std::unique_ptr<TrivialLGRectIterator> own;
    ILGRectIterator* iterator = given;
    if (iterator == nullptr) {
        own = std::make_unique<TrivialLGRectIterator>(w, h);
        iterator = own.get();
    }
    if (!iterator->begin()) {
        return false;
    }
    while (iterator->hasCurrent()) {
        const GRect* rect = iterator->getRect();
        const uint32_t right = std::min(rect->right, w);
        const uint32_t bottom = std::min(rect->bottom, h);
        for (uint32_t x = rect->left; x < right; ++x) {
            for (uint32_t y = rect->top; y < bottom; ++y) {
                step(static_cast<int>(x), static_cast<int>(y));
            }
        }
        iterator->next();
    }
    return true;
}

} // namespace kyvgdi
