#pragma once
// The common walk of the raster operations: for each rectangle, x from left to right - 1 (outer) and y
// from top to bottom - 1 (inner), bounded by the working media (dots outside a store are ignored by it).
#include "raster/ILGRectIterator.h"
#include "raster/TrivialLGRectIterator.h"

#include <algorithm>
#include <memory>

namespace kyvgdi {

// The walk a column at a time: column(x, top, count) for each x of each rectangle, count dots from top down.
template <typename Column> bool walkRectangleColumns(ILGRectIterator* given, uint32_t w, uint32_t h, Column column) {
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
        const uint32_t count = rect->top < bottom ? bottom - rect->top : 0;
        for (uint32_t x = rect->left; x < right; ++x) {
            column(static_cast<int>(x), static_cast<int>(rect->top), count);
        }
        iterator->next();
    }
    return true;
}

template <typename Step> bool walkRectangles(ILGRectIterator* given, uint32_t w, uint32_t h, Step step) {
    return walkRectangleColumns(given, w, h, [&](int x, int top, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            step(x, top + static_cast<int>(i));
        }
    });
}

} // namespace kyvgdi
