#pragma once
// The rectangles of one face, in the order they were added; the list owns them.
#include "kyvprn/processor/raw/graphic/rectangle/GRect.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {
namespace rectangle {

class StdLGRect {
public:
    // Takes ownership. A rectangle of band n >= 1 that continues a rectangle of band n - 1 (same left and right,
    // that one's bottom not above its top) extends it and is deleted; any other is appended. False for null.
    bool Add(std::unique_ptr<GRect> rect);

    size_t size() const { return rects_.size(); }
    const GRect* at(size_t index) const { return rects_[index].get(); }

private:
    std::vector<std::unique_ptr<GRect>> rects_;
};

} // namespace rectangle
} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
