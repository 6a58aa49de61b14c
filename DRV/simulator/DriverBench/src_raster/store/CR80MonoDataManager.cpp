/*
 * Packs one dot into each bit and translates between bits and pixels, with inversion_ deciding
 * which bit value means on. Single dots and runs share the same addressing: the orientation
 * mapping gives a stored position, which becomes a bit index, then a byte and a mask. The run
 * methods check the whole run before the first access and return false if it does not fit. clear
 * must fill with the same polarity that reads and writes use.
 */
#include "store/CR80MonoDataManager.h"

#include "infra/Trace.h"
#include "store/OrientedStore.h"

#include <algorithm>

namespace kyvgdi {

CR80MonoDataManager::CR80MonoDataManager(IGDataMemoryManager* memory, MediaDefinition* media, int type)
    : GenericDataManager(memory, media), inversion_(type == 5 ? 0xFF : 0) {
    // orientation_ has to be set before recompute, which derives the stored width and height from
    // it.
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
    // With a stored width of 10, dot (3, 2) is bit 23: byte 23 >> 3 = 2, and 23 & 7 = 7 gives mask
    // 0x01.
    const uint64_t bit = static_cast<uint64_t>(p.y) * storedWidth_ + static_cast<uint64_t>(p.x);
    uint8_t* byte = memory_->getPointer(bit >> 3);
    if (byte == nullptr) {
        return;
    }
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit & 7));
    // In an inverted store a black pixel clears its bit and any other pixel sets it. The other
    // seven bits of the byte stay as they are, as they belong to other dots.
    const bool on = pixel->isBlack() != (inversion_ != 0);
    *byte = on ? static_cast<uint8_t>(*byte | mask) : static_cast<uint8_t>(*byte & ~mask);
}

void CR80MonoDataManager::getPixel(int x, int y, IPixel* pixel) const {
    if (pixel == nullptr) {
        return;
    }
    const StoredPoint p = storedPoint(orientation_, x, y, storedWidth_, storedHeight_);
    // The pixel is set even for a dot outside the store. The bit then counts as 0, which reads as
    // off normally and as on in an inverted store.
    uint8_t bitValue = 0;
    if (isInside(p.x, p.y)) {
        const uint64_t bit = static_cast<uint64_t>(p.y) * storedWidth_ + static_cast<uint64_t>(p.x);
        bitValue = (memory_->getByte(bit >> 3) >> (7 - (bit & 7))) & 1;
    }
    pixel->set(static_cast<uint8_t>(bitValue ^ (inversion_ & 1)));
}

namespace {
// The bit indexes of a run's first dot and of one step in the store, or false when a dot lies outside it or
// beyond its bytes.
bool runBits(const PixelRun& run, uint32_t code, uint32_t w, uint32_t h, size_t size, int64_t* first, int64_t* step) {
    int64_t last = 0;
    // The highest bit index decides whether the bytes suffice, whichever way the run goes: bit 23
    // lies in byte 2, so at least 3 bytes are needed.
    return storedRun(run, code, w, h, first, &last, step) && uint64_t(std::max(*first, last) >> 3) < size;
}
} // namespace

bool CR80MonoDataManager::readRun(const PixelRun& run, RunDot* dots) const {
    int64_t bit = 0, step = 0;
    const uint8_t* data = memory_ != nullptr ? memory_->getPointer(0) : nullptr;
    if (data == nullptr || !runBits(run, orientation_, storedWidth_, storedHeight_, memory_->getSize(), &bit, &step)) {
        return false;
    }
    const uint8_t flip = inversion_ & 1;
    for (uint32_t i = 0; i < run.count; ++i, bit += step) {
        const uint8_t on = static_cast<uint8_t>(((data[bit >> 3] >> (7 - (bit & 7))) & 1) ^ flip);
        // An on dot gets full components, an off dot zeros; the black member is not written here.
        dots[i].c0 = dots[i].c1 = dots[i].c2 = on != 0 ? 255 : 0;
    }
    return true;
}

bool CR80MonoDataManager::writeRun(const PixelRun& run, const RunDot* dots) {
    int64_t bit = 0, step = 0;
    uint8_t* data = memory_ != nullptr ? memory_->getPointer(0) : nullptr;
    if (data == nullptr || !runBits(run, orientation_, storedWidth_, storedHeight_, memory_->getSize(), &bit, &step)) {
        return false;
    }
    const bool inverted = inversion_ != 0;
    for (uint32_t i = 0; i < run.count; ++i, bit += step) {
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit & 7));
        uint8_t& byte = data[bit >> 3];
        // The bit follows the black member alone, not the components, so the caller must have
        // filled black in for each dot.
        byte =
            (dots[i].black != 0) != inverted ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
    return true;
}

bool CR80MonoDataManager::clear(MediaDefinition* media, bool on) {
    if (media != nullptr) {
        media_ = media;
    }
    recompute();
    if (memory_ == nullptr || media_ == nullptr || !media_->isValid()) {
        return false;
    }
    // A normal store is filled with 0xFF for on and 0x00 for off; an inverted one swaps them,
    // since ~0xFF is 0x00.
    return memory_->allocate(media_->monoStoreSize(), on ? static_cast<uint8_t>(~inversion_) : inversion_);
}

} // namespace kyvgdi
