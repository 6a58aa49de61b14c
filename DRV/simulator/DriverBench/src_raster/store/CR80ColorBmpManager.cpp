/*
 * Keeps colour dots as complemented bytes, three to a dot, and converts on the way in and out by
 * XOR with 0xFF. Single dots and runs both go through the orientation mapping first, then turn a
 * stored position into a byte offset. The single-dot methods silently skip what does not fit,
 * while the run methods return false before touching any dot, so a caller can fall back to single
 * dots. clear sets the stored size and allocates the bytes that the other methods work on.
 */
#include "store/CR80ColorBmpManager.h"

#include "infra/Trace.h"
#include "store/OrientedStore.h"

#include <algorithm>

namespace kyvgdi {

// media must not be null, because recompute reads its width and height at once.
CR80ColorBmpManager::CR80ColorBmpManager(IGDataMemoryManager* memory, MediaDefinition* media)
    : GenericDataManager(memory, media) {
    recompute();
    trace("[KYVERN UNIDRIVER][Object LifeLine] +CR80ColorBmpManager (%lx)\r\n", this);
}

CR80ColorBmpManager::~CR80ColorBmpManager() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -CR80ColorBmpManager (%lx)\r\n", this);
}

// storedWidth_ is the row stride of every offset, so this has to run again whenever orientation_
// or media_ changes. A 10 x 6 medium is stored 6 wide and 10 high when transposed.
void CR80ColorBmpManager::recompute() {
    const bool transposed = isTransposed(orientation_);
    storedWidth_ = transposed ? media_->height : media_->width;
    storedHeight_ = transposed ? media_->width : media_->height;
}

void CR80ColorBmpManager::setPixel(int x, int y, const IPixel* pixel) {
    if (pixel == nullptr) {
        return;
    }
    const StoredPoint p = storedPoint(orientation_, x, y, storedWidth_, storedHeight_);
    if (!isInside(p.x, p.y)) {
        return;
    }
    // With a stored width of 10, dot (4, 2) starts at (2 * 10 + 4) * 3 = 72. The 64-bit casts keep
    // the product from overflowing 32 bits.
    const uint64_t offset = (static_cast<uint64_t>(p.y) * storedWidth_ + static_cast<uint64_t>(p.x)) * 3;
    uint8_t* bytes = memory_->getPointer(offset);
    // A dot is written whole or not at all: with 74 bytes in the store, offset 72 leaves only 2,
    // so the dot is dropped.
    if (bytes == nullptr || memory_->getSize() - offset < 3) {
        return;
    }
    bytes[0] = static_cast<uint8_t>(pixel->component0() ^ 0xFF);
    bytes[1] = static_cast<uint8_t>(pixel->component1() ^ 0xFF);
    bytes[2] = static_cast<uint8_t>(pixel->component2() ^ 0xFF);
}

void CR80ColorBmpManager::getPixel(int x, int y, IPixel* pixel) const {
    if (pixel == nullptr) {
        return;
    }
    const StoredPoint p = storedPoint(orientation_, x, y, storedWidth_, storedHeight_);
    if (!isInside(p.x, p.y)) {
        // The caller's pixel keeps its earlier value for a dot outside the store.
        return;
    }
    const uint64_t offset = (static_cast<uint64_t>(p.y) * storedWidth_ + static_cast<uint64_t>(p.x)) * 3;
    if (offset + 3 > memory_->getSize()) {
        return;
    }
    pixel->setComponents(static_cast<uint8_t>(memory_->getByte(offset) ^ 0xFF),
                         static_cast<uint8_t>(memory_->getByte(offset + 1) ^ 0xFF),
                         static_cast<uint8_t>(memory_->getByte(offset + 2) ^ 0xFF));
}

namespace {
// The byte offsets of a run's first dot and of one step in the store, or false when a dot lies outside.
bool runOffsets(const PixelRun& run, uint32_t code, uint32_t w, uint32_t h, size_t size, int64_t* first,
                int64_t* step) {
    int64_t last = 0;
    if (!storedRun(run, code, w, h, first, &last, step)) {
        return false;
    }
    *first *= 3;
    *step *= 3;
    // A run may go backwards, so the higher end decides whether it fits: dots 5 down to 2 give
    // offsets 15 and 6 with step -3, and need 15 + 3 = 18 bytes.
    return uint64_t(std::max(*first, last * 3)) + 3 <= size;
}
} // namespace

bool CR80ColorBmpManager::readRun(const PixelRun& run, RunDot* dots) const {
    int64_t offset = 0, step = 0;
    const uint8_t* data = memory_ != nullptr ? memory_->getPointer(0) : nullptr;
    if (data == nullptr ||
        !runOffsets(run, orientation_, storedWidth_, storedHeight_, memory_->getSize(), &offset, &step)) {
        return false;
    }
    // Only the three components are filled in; the black member of each dot is not written.
    for (uint32_t i = 0; i < run.count; ++i, offset += step) {
        dots[i].c0 = static_cast<uint8_t>(data[offset] ^ 0xFF);
        dots[i].c1 = static_cast<uint8_t>(data[offset + 1] ^ 0xFF);
        dots[i].c2 = static_cast<uint8_t>(data[offset + 2] ^ 0xFF);
    }
    return true;
}

bool CR80ColorBmpManager::writeRun(const PixelRun& run, const RunDot* dots) {
    int64_t offset = 0, step = 0;
    uint8_t* data = memory_ != nullptr ? memory_->getPointer(0) : nullptr;
    if (data == nullptr ||
        !runOffsets(run, orientation_, storedWidth_, storedHeight_, memory_->getSize(), &offset, &step)) {
        return false;
    }
    uint8_t* at = data + offset;
    for (uint32_t i = 0; i < run.count; ++i, at += step) {
        at[0] = static_cast<uint8_t>(dots[i].c0 ^ 0xFF);
        at[1] = static_cast<uint8_t>(dots[i].c1 ^ 0xFF);
        at[2] = static_cast<uint8_t>(dots[i].c2 ^ 0xFF);
    }
    return true;
}

bool CR80ColorBmpManager::clear(MediaDefinition* media, bool on) {
    if (media != nullptr) {
        media_ = media;
    }
    recompute();
    if (memory_ == nullptr || media_ == nullptr || !media_->isValid()) {
        return false;
    }
    // The fill is complemented like the dots: on means full ink, stored as 0, and off means no
    // ink, stored as 255.
    return memory_->allocate(media_->rgbSize, on ? 0 : 255);
}

} // namespace kyvgdi
