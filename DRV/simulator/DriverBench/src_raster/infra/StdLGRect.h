#pragma once
// An ordered list of owned rectangles (the text regions of one face).
#include "infra/GRect.h"

#include <memory>
#include <vector>

namespace kyvgdi {

class StdLGRect {
public:
    StdLGRect();
    virtual ~StdLGRect();

    // Takes ownership. A band rectangle (bandId >= 1) that continues the rectangle of the band above it (same
    // left and right, bandId one less, top not below its bottom) extends that one and is deleted; otherwise it
    // is appended. True unless rect is null.
    bool Add(std::unique_ptr<GRect> rect);
    // A new list with a copy of every rectangle (each added with Add).
    std::unique_ptr<StdLGRect> clone() const;

    size_t size() const { return rects_.size(); }
    GRect* at(size_t index) const { return rects_[index].get(); }

private:
    std::vector<std::unique_ptr<GRect>> rects_;
};

} // namespace kyvgdi
