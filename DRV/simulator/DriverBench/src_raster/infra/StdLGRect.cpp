/*
 * Keeps rectangles in the order they arrive and joins the horizontal bands of one region into a
 * single rectangle as they are added. Copies are built through the same Add, so they follow the
 * same joining rule.
 */
#include "infra/StdLGRect.h"

#include "infra/CardGeometry.h"
#include "infra/Trace.h"

namespace kyvgdi {

StdLGRect::StdLGRect() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +StdLGRect (%lx)\r\n", this);
}

StdLGRect::~StdLGRect() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -StdLGRect (%lx)\r\n", this);
}

bool StdLGRect::Add(std::unique_ptr<GRect> rect) {
    if (!rect) {
        return false;
    }
    if (rect->bandId >= 1) {
        // The scan runs from the oldest entry and stops at the first one that the new band
        // continues.
        for (auto& r : rects_) {
            if (geometry::continuesBand(r->bandId, r->left, r->right, r->bottom, rect->bandId, rect->left, rect->right,
                                        rect->top)) {
                trace("[KYVERN UNIDRIVER][StdLGRect::Add] Update Rect in StdLGRect (%lx) (%lu, %lu, %lu, %lu), Band ID "
                      "(%d) with (%lu, %lu, %lu, %lu), Band ID (%d)  \r\n",
                      this, r->left, r->top, r->right, r->bottom, r->bandId, rect->left, rect->top, rect->right,
                      rect->bottom, rect->bandId);
                // Only the band number and bottom move on; left, top and tag stay those of the
                // first band. Band 1 ending at 100, followed by band 2 from 100 to 200, becomes
                // one rectangle with bandId 2 and bottom 200, ready for band 3.
                r->bandId = rect->bandId;
                r->bottom = rect->bottom;
                return true;
            }
        }
    }
    trace("[KYVERN UNIDRIVER][StdLGRect::Add] Add Rect in StdLGRect (%lx) (%lu, %lu, %lu, %lu), Band ID (%d)\r\n", this,
          rect->left, rect->top, rect->right, rect->bottom, rect->bandId);
    rects_.push_back(std::move(rect));
    return true;
}

std::unique_ptr<StdLGRect> StdLGRect::clone() const {
    auto copy = std::make_unique<StdLGRect>();
    for (const auto& r : rects_) {
        if (!r) {
            trace("[KYVERN UNIDRIVER][StdLGRect::clone] NULL Rect in StdLGRect(%lx)\r\n", this);
            continue;
        }
        copy->Add(std::make_unique<GRect>(r->left, r->top, r->right, r->bottom, r->tag, r->bandId));
    }
    return copy;
}

} // namespace kyvgdi
