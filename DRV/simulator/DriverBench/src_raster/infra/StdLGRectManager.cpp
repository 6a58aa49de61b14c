/*
 * Holds one rectangle list for each card face and routes additions and lookups to it by face
 * number. The lists exist only between create and cleanUp; outside that span get returns null and
 * Add refuses the rectangle. The destructor also goes through cleanUp.
 */
#include "infra/StdLGRectManager.h"

#include "infra/Trace.h"

namespace kyvgdi {

StdLGRectManager::StdLGRectManager() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +StdLGRectManager (%lx)\r\n", this);
}

StdLGRectManager::~StdLGRectManager() {
    cleanUp();
    trace("[KYVERN UNIDRIVER][Object LifeLine] -StdLGRectManager (%lx)\r\n", this);
}

void StdLGRectManager::create(const StdLGRectManager* source) {
    // The old lists go before the source is read, so the source must be another manager: passing
    // this one would yield two empty lists.
    cleanUp();
    const StdLGRect* front = source != nullptr ? source->get(kFront) : nullptr;
    const StdLGRect* back = source != nullptr ? source->get(kBack) : nullptr;
    // A face that the source lacks still gets an empty list, so Add works for both faces after
    // create.
    frontFaceLRect_ = front != nullptr ? front->clone() : std::make_unique<StdLGRect>();
    backFaceLRect_ = back != nullptr ? back->clone() : std::make_unique<StdLGRect>();
}

bool StdLGRectManager::Add(std::unique_ptr<GRect> rect, int face) {
    // Any face value other than kFront selects the back list.
    StdLGRect* list = face == kFront ? frontFaceLRect_.get() : backFaceLRect_.get();
    if (list == nullptr) {
        trace("[KYVERN UNIDRIVER][StdLGRectManager::Add] WARNING - NULL list\r\n");
        return false;
    }
    return list->Add(std::move(rect));
}

StdLGRect* StdLGRectManager::get(int face) const {
    StdLGRect* list = face == kFront ? frontFaceLRect_.get() : backFaceLRect_.get();
    trace("[KYVERN UNIDRIVER][StdLGRectManager::get] PTR: %lx, face:%d \r\n", list, face);
    return list;
}

void StdLGRectManager::cleanUp() {
    frontFaceLRect_.reset();
    backFaceLRect_.reset();
}

void StdLGRectManager::debug() const {
    trace("[KYVERN UNIDRIVER][StdLGRectManager::debug] PTR: %lx\r\n", this);
    // These arrays run front, back, so index 0 is the front here although face number 0 is the
    // back.
    const char* names[2] = {"Rect - frontFaceLRect", "Rect - backFaceLRect"};
    const StdLGRect* lists[2] = {frontFaceLRect_.get(), backFaceLRect_.get()};
    for (int i = 0; i < 2; ++i) {
        trace("[KYVERN UNIDRIVER][StdLGRectManager::debug] %S (%lx)\r\n", names[i], lists[i]);
        // The null test sits in the loop condition, so a list that does not exist prints its
        // heading line and no rectangles.
        for (size_t n = 0; lists[i] != nullptr && n < lists[i]->size(); ++n) {
            const GRect* r = lists[i]->at(n);
            trace("[KYVERN UNIDRIVER][StdLGRectManager::debug] Rect(%d, %d, %d, %d) @ %d, Band ID (%d)\r\n", r->left,
                  r->top, r->right, r->bottom, r->tag, r->bandId);
        }
    }
}

} // namespace kyvgdi
