/*
 * Builds a face's list of text rectangles from parts that arrive band by band. A part that carries
 * on a stored rectangle lengthens it, and any other becomes a new entry, so a region cut by band
 * borders ends up as one rectangle. Parts have to arrive in rising band order, because a stored
 * rectangle remembers only the last band it reached.
 */
#include "kyvprn/processor/raw/graphic/rectangle/StdLGRect.h"

#include "kyvprn/processor/raw/Allocator.h"

#include "infra/CardGeometry.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {
namespace rectangle {

bool StdLGRect::Add(std::unique_ptr<GRect> rect) {
    if (!rect) {
        return false;
    }
    // Band 0 has no band before it and -1 marks a whole region, so neither is joined to an earlier
    // entry.
    if (rect->band >= 1) {
        for (auto& r : rects_) {
            if (kyvgdi::geometry::continuesBand(r->band, r->left, r->right, r->bottom, rect->band, rect->left,
                                                rect->right, rect->top)) {
                Allocator::trace(u"[RAWPROCESSOR] [StdLGRect::Add] [Update Rect in StdLGRect (%lx) (%ld, %ld, %ld, "
                                 u"%ld), Band ID (%d) with (%ld, %ld, %ld, %ld), Band ID (%d)]\r\n",
                                 this, r->left, r->top, r->right, r->bottom, r->band, rect->left, rect->top,
                                 rect->right, rect->bottom, rect->band);
                r->bottom = rect->bottom;
                // Advancing the band lets the next part join as well: matching parts of bands 0, 1
                // and 2 leave one rectangle with band 2.
                r->band = rect->band;
                Allocator::trace(u"[RAWPROCESSOR] [StdLGRect::Add] [MEM] [GRect FREE - \tPTR: %lx]\r\n", rect.get());
                return true;
            }
        }
    }
    Allocator::trace(
        u"[RAWPROCESSOR] [StdLGRect::Add] [Add Rect in StdLGRect (%lx) (%ld, %ld, %ld, %ld), Band ID (%d)]\r\n", this,
        rect->left, rect->top, rect->right, rect->bottom, rect->band);
    try {
        rects_.push_back(std::move(rect));
    } catch (...) {
        // The list is unchanged when it cannot grow, and the rectangle is deleted with the
        // parameter.
        return false;
    }
    Allocator::trace(u"[RAWPROCESSOR] [StdLGRect::Add] [MEM] [ALLOC - NEW GrectListNode \tPTR: %lx]\r\n",
                     &rects_.back());
    Allocator::trace(u"[RAWPROCESSOR] [StdLGRect::Add] [ADD GRECT TO LIST - List: %lx Grect:%lx]\r\n", this,
                     rects_.back().get());
    return true;
}

} // namespace rectangle
} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
