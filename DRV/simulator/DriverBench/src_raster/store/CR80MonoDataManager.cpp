#include "store/CR80MonoDataManager.h"

#include "infra/Trace.h"
#include "store/OrientedStore.h"

namespace kyvgdi {

CR80MonoDataManager::CR80MonoDataManager(IGDataMemoryManager* memory, MediaDefinition* media, int type)
    : GenericDataManager(memory, media), inversion_(type == 5 ? 0xFF : 0) {
    orientation_ = type == 5 ? 0 : 2;
    recompute();
    trace("[KYVERN UNIDRIVER][Object LifeLine] +CR80MonoDataManager (%lx)\r\n", this);
}

CR80MonoDataManager::~CR80MonoDataManager() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -CR80MonoDataManager (%lx)\r\n", this);
}

void CR80MonoDataManager::recompute() {
    const bool transposed = isTransposed(orientation_);
    storedWidth_ = transposed ? media_->height : media_->width;
    storedHeight_ = transposed ? media_->width : media_->height;
}

void CR80MonoDataManager::setPixel(int x, int y, const IPixel* pixel) {
    if (pixel == nullptr) {
        return;
    }
    const StoredPoint p = storedPoint(orientation_, x, y, storedWidth_, storedHeight_);
    if (!isInside(p.x, p.y)) {
        return;
    }
    const uint64_t bit = static_cast<uint64_t>(p.y) * storedWidth_ + static_cast<uint64_t>(p.x);
    uint8_t* byte = memory_->getPointer(bit >> 3);
    if (byte == nullptr) {
        return;
    }
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit & 7));
    const bool on = pixel->isBlack() != (inversion_ != 0);
    *byte = on ? static_cast<uint8_t>(*byte | mask) : static_cast<uint8_t>(*byte & ~mask);
}

void CR80MonoDataManager::getPixel(int x, int y, IPixel* pixel) const {
    if (pixel == nullptr) {
        return;
    }
    const StoredPoint p = storedPoint(orientation_, x, y, storedWidth_, storedHeight_);
    uint8_t bitValue = 0;
    if (isInside(p.x, p.y)) {
        const uint64_t bit = static_cast<uint64_t>(p.y) * storedWidth_ + static_cast<uint64_t>(p.x);
        bitValue = (memory_->getByte(bit >> 3) >> (7 - (bit & 7))) & 1;
    }
    pixel->set(static_cast<uint8_t>(bitValue ^ (inversion_ & 1)));
}

bool CR80MonoDataManager::clear(MediaDefinition* media, bool on) {
    if (media != nullptr) {
        media_ = media;
    }
    recompute();
    if (memory_ == nullptr || media_ == nullptr || !media_->isValid()) {
        return false;
    }
    return memory_->allocate(media_->monoStoreSize(), on ? static_cast<uint8_t>(~inversion_) : inversion_);
}

} // namespace kyvgdi
