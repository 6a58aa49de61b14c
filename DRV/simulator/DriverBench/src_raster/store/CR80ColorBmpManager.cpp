#include "store/CR80ColorBmpManager.h"

#include "infra/Trace.h"
#include "store/OrientedStore.h"

namespace kyvgdi {

CR80ColorBmpManager::CR80ColorBmpManager(IGDataMemoryManager* memory, MediaDefinition* media)
    : GenericDataManager(memory, media) {
    recompute();
    trace("[KYVERN UNIDRIVER][Object LifeLine] +CR80ColorBmpManager (%lx)\r\n", this);
}

CR80ColorBmpManager::~CR80ColorBmpManager() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -CR80ColorBmpManager (%lx)\r\n", this);
}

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
    const uint64_t offset = (static_cast<uint64_t>(p.y) * storedWidth_ + static_cast<uint64_t>(p.x)) * 3;
    uint8_t* bytes = memory_->getPointer(offset);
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

bool CR80ColorBmpManager::clear(MediaDefinition* media, bool on) {
    if (media != nullptr) {
        media_ = media;
    }
    recompute();
    if (memory_ == nullptr || media_ == nullptr || !media_->isValid()) {
        return false;
    }
    return memory_->allocate(media_->rgbSize, on ? 0 : 255);
}

} // namespace kyvgdi
