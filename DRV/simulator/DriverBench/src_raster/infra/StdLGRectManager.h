#pragma once
// The text regions of both faces. Face numbers: 1 = front, 0 = back.
#include "infra/StdLGRect.h"

#include <memory>

namespace kyvgdi {

class StdLGRectManager {
public:
    static constexpr int kFront = 1;
    static constexpr int kBack = 0;

    StdLGRectManager();
    virtual ~StdLGRectManager();

    // Replaces both lists by copies of the source's lists (empty lists without a source).
    void create(const StdLGRectManager* source);
    // Adds to the face's list (takes ownership); false (rect deleted) when that list does not exist.
    bool Add(std::unique_ptr<GRect> rect, int face);
    // The face's list, or null before create.
    StdLGRect* get(int face) const;
    void cleanUp();
    // Traces both lists.
    void debug() const;

private:
    std::unique_ptr<StdLGRect> frontFaceLRect_;
    std::unique_ptr<StdLGRect> backFaceLRect_;
};

} // namespace kyvgdi
