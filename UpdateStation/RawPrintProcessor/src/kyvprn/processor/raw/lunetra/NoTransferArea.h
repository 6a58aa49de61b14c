#pragma once
// The no-transfer areas of a Lunetra face (parts of the card the film is not laid on) and their printer block:
// 0x1C 'P' 0 0 0 L, then ESC 'P' n ',' x,y,width,height[,...] '.' and LF, L counting from ESC to '.'.
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace lunetra {

struct AreaRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class NoTransferArea {
public:
    static constexpr int kMaxAreas = 5;

    // text: the face's area text (left x top x right x bottom, separated by ';' or ':'); not owned, may be null.
    explicit NoTransferArea(const char* text) : text_(text) {}
    virtual ~NoTransferArea() = default;

    // Reads the text from its end to its start and adds each area; stops at a bad character or a fifth number.
    void parse();
    // Keeps a valid area (left, top >= 0, left < right, top < bottom) in record count mod 5.
    void addArea(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The block of the areas kept, in a new private-heap buffer the caller releases; null and 0 without areas.
    virtual void getCommand(uint8_t** bytes, uint32_t* length);
    virtual int32_t getAreaCount() const { return count_; }

    const AreaRecord& record(int index) const { return areas_[index]; }

private:
    const char* text_;
    int32_t count_ = 0;
    AreaRecord areas_[kMaxAreas];
};

} // namespace lunetra
} // namespace raw
} // namespace processor
} // namespace kyvprn
