/*
 * Steps through a rectangle list while switching the global black level of IPixel to suit each
 * rectangle. begin saves the level, getRect sets it, and hasCurrent puts it back the first time it
 * finds no rectangle left. A walk therefore needs begin first and must go on until hasCurrent
 * returns false. transform and flipY rewrite the list's own rectangles, so their effect outlasts
 * the walk and a second call works on the changed values.
 */
#include "raster/StdLGRectIterator.h"

#include "infra/Trace.h"
#include "raster/RasterFunctions.h"
#include "store/IPixel.h"

#include <algorithm>

namespace kyvgdi {

bool StdLGRectIterator::begin() {
    debug();
    index_ = 0;
    restored_ = false;
    savedBlackLevel_ = IPixel::blackLevel();
    return true;
}

bool StdLGRectIterator::hasCurrent() {
    if (list_ != nullptr && index_ < list_->size()) {
        return true;
    }
    if (!restored_) {
        IPixel::setBlackLevel(savedBlackLevel_);
        restored_ = true;
    }
    return false;
}

GRect* StdLGRectIterator::getRect() {
    GRect* rect = list_->at(index_);
    // A tag of 0 selects the saved level rather than keeping the current one, so a rectangle does
    // not inherit the level of the one before it.
    IPixel::setBlackLevel(rect->tag != 0 ? rect->tag : savedBlackLevel_);
    trace("[KYVERN UNIDRIVER][StdLGRectIterator::getRect] Rect(%d, %d, %d, %d) @ %d, Band ID (%d)\r\n", rect->left,
          rect->top, rect->right, rect->bottom, rect->tag, rect->bandId);
    return rect;
}

void StdLGRectIterator::transform(uint32_t o, uint32_t width, uint32_t height) {
    if (list_ == nullptr) {
        debug();
        return;
    }
    const int64_t w = width;
    const int64_t h = height;
    for (size_t i = 0; i < list_->size(); ++i) {
        GRect* r = list_->at(i);
        int64_t ax, ay, bx, by;
        CoordinateFunction fx = keepX;
        CoordinateFunction fy = keepY;
        switch (o) {
        case 0:
            // With h = 100, top 10 and bottom 19 become ay = 89 and by = 80: the flip reverses
            // their order, which min and max below put right.
            ax = r->left, ay = h - r->top - 1, bx = r->right, by = h - r->bottom - 1;
            break;
        case 1:
            ax = w - r->left - 1, ay = r->top, bx = w - r->right - 1, by = r->bottom;
            break;
        case 2:
            ax = w - r->top - 1, ay = h - r->left - 1, bx = w - r->bottom - 1, by = h - r->right - 1;
            fx = mirrorX, fy = mirrorY;
            break;
        case 3:
            ax = r->top, ay = r->left, bx = r->bottom, by = r->right;
            fx = mirrorX, fy = mirrorY;
            break;
        default:
            ax = r->top, ay = r->left, bx = r->bottom, by = r->right;
            break;
        }
        const int64_t x1 = fx(int(ax), int(ay), int(w), int(h));
        const int64_t x2 = fx(int(bx), int(by), int(w), int(h));
        const int64_t y1 = fy(int(ax), int(ay), int(w), int(h));
        const int64_t y2 = fy(int(bx), int(by), int(w), int(h));
        // Capped at w - 1 and h - 1 as unsigned values: a negative one is capped too.
        auto cap = [](int64_t v, int64_t limit) {
            // For w = 640, -1 turns into 4294967295 and ends at 639, the far edge rather than 0.
            const uint32_t u = static_cast<uint32_t>(v);
            const uint32_t l = static_cast<uint32_t>(limit - 1);
            return u > l ? l : u;
        };
        r->left = cap(std::min(x1, x2), w);
        r->right = cap(std::max(x1, x2), w);
        r->top = cap(std::min(y1, y2), h);
        r->bottom = cap(std::max(y1, y2), h);
    }
    debug();
}

void StdLGRectIterator::flipY(uint32_t height) {
    if (list_ == nullptr) {
        return;
    }
    for (size_t i = 0; i < list_->size(); ++i) {
        GRect* r = list_->at(i);
        // Both values are worked out before either is stored, as each needs the other's old value:
        // at height 100, rows 10 to 29 become 70 to 89. Nothing is capped here, so bottom must be
        // below height.
        const uint32_t top = height - r->bottom - 1;
        const uint32_t bottom = height - r->top - 1;
        r->top = top;
        r->bottom = bottom;
    }
}

void StdLGRectIterator::debug() {
    if (list_ == nullptr) {
        trace("[KYVERN UNIDRIVER][StdLGRectIterator::debug] Rect list (NULL)\r\n");
        return;
    }
    trace("[KYVERN UNIDRIVER][StdLGRectIterator::debug] Rect list (%lx) :\r\n", list_);
    for (size_t i = 0; i < list_->size(); ++i) {
        const GRect* r = list_->at(i);
        trace("[KYVERN UNIDRIVER][StdLGRectIterator::debug] Rect(%d, %d, %d, %d) @ %d, Band ID (%d)\r\n", r->left,
              r->top, r->right, r->bottom, r->tag, r->bandId);
    }
}

} // namespace kyvgdi
