/*
 * Collects rectangles from an area text and writes them as one printer block. parse passes each
 * scanned region to addArea, which refuses bad corners and stores the others as position and size;
 * getCommand then serialises the stored records behind a short binary head.
 */
#include "kyvprn/processor/raw/lunetra/NoTransferArea.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/graphic/RegionText.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kyvprn {
namespace processor {
namespace raw {
namespace lunetra {

void NoTransferArea::parse() {
    if (text_ == nullptr) {
        return;
    }
    count_ = 0;
    const bool complete = graphic::scanRegions(text_, false, [this](const graphic::RegionNumbers& area) {
        addArea(area.left, area.top, area.right, area.bottom);
    });
    // An incomplete scan is only traced; areas added by then still go into the block.
    if (!complete) {
        Allocator::trace(u"[NoTransferArea::parse] [WARNING - Parsing error (%S)]\r\n", text_);
    }
}

void NoTransferArea::addArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Empty rectangles are refused as well. Corners 10,20,110,70 are stored as x 10, y 20, width
    // 100, height 50.
    if (left < 0 || top < 0 || left >= right || top >= bottom) {
        Allocator::trace(u"[NoTransferArea::addArea] [WARNING - Invalid no-transfer area: %d,%d,%d,%d]\r\n", bottom,
                         right, top, left);
        return;
    }
    // Once the table is full, the next area overwrites the first record, then the second, and so
    // on.
    AreaRecord& record = areas_[count_ % kMaxAreas];
    record.x = left;
    record.y = top;
    record.width = right - left;
    record.height = bottom - top;
    // Stopping at the maximum avoids an overflow to a negative index.
    if (count_ < INT32_MAX) {
        ++count_;
    }
}

void NoTransferArea::getCommand(uint8_t** bytes, uint32_t* length) {
    *bytes = nullptr;
    *length = 0;
    if (count_ == 0) {
        return;
    }
    // count_ may exceed the table, so it is cut to the records that exist; they are written in
    // slot order.
    count_ = std::min(count_, static_cast<int32_t>(kMaxAreas));
    std::string body = "\x1bP" + std::to_string(count_) + ",";
    for (int i = 0; i < count_; ++i) {
        if (i > 0) {
            body += ',';
        }
        const AreaRecord& r = areas_[i];
        body += std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
                std::to_string(r.height);
    }
    body += '.';
    // Five areas of four 10-digit numbers stay below 255 bytes, so the length always fits its byte.
    std::string block("\x1cP\0\0\0", 5);
    // The length byte counts the body alone, without the head or the final newline. One area
    // 10,20,100,50 gives a 17-byte body and a 24-byte block.
    block += static_cast<char>(static_cast<uint8_t>(body.size()));
    block += body;
    block += '\n';
    auto* out = static_cast<uint8_t*>(Allocator::alloc(block.size()));
    if (out == nullptr) {
        return;
    }
    std::memcpy(out, block.data(), block.size());
    *bytes = out;
    *length = static_cast<uint32_t>(block.size());
}

} // namespace lunetra
} // namespace raw
} // namespace processor
} // namespace kyvprn
