#pragma once
// The text rectangles of a card: one list for the front and one for the back (either may be missing).
#include "kyvprn/processor/raw/graphic/rectangle/StdLGRect.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {
namespace rectangle {

class StdLGRectManager {
public:
    // The lists are the caller's and outlive the manager; null for a face without a list.
    StdLGRectManager(StdLGRect* front, StdLGRect* back) : front_(front), back_(back) {}

    // Face 0 the front, 1 the back. Takes ownership; a face without a list deletes the rectangle and fails.
    bool Add(std::unique_ptr<GRect> rect, int face);

private:
    StdLGRect* front_;
    StdLGRect* back_;
};

} // namespace rectangle
} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
