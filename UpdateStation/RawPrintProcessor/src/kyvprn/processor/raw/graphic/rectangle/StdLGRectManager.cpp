/*
 * Routes each rectangle to the list of its face and leaves joining or appending to that list. The
 * manager keeps no rectangles itself, so its result is that of the list.
 */
#include "kyvprn/processor/raw/graphic/rectangle/StdLGRectManager.h"

#include "kyvprn/processor/raw/Allocator.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {
namespace rectangle {

bool StdLGRectManager::Add(std::unique_ptr<GRect> rect, int face) {
    Allocator::trace(u"[RAWPROCESSOR] [StdLGRectManager::Add] [PTR: %lx face:%d\t\tRECT: %lx]\r\n", this,
                     face == 0 ? 1 : 0, rect.get());
    StdLGRect* list = face == 0 ? front_ : (face == 1 ? back_ : nullptr);
    if (list == nullptr) {
        Allocator::trace(u"[RAWPROCESSOR] [StdLGRectManager::Add] [MEM] [GRect FREE (null list) - \tPTR: %lx]\r\n",
                         rect.get());
        Allocator::trace(u"[RAWPROCESSOR] [StdLGRectManager::Add] [WARNING - NULL list]\r\n");
        // Ownership has not been passed on at this point, so the rectangle is deleted when the
        // parameter goes out of scope.
        return false;
    }
    return list->Add(std::move(rect));
}

} // namespace rectangle
} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
