/*
 * Stores the three ink components of a dot in three separate planes, at the same index in each.
 * The index grows down a column first, so a step in y moves one byte and a step in x moves a whole
 * column. Single-dot and run access both require all three planes to be present before they touch
 * any of them. Ink is stored as it is, without complement, and clear fills accordingly.
 */
#include "store/CR80YMCManager.h"

#include "infra/Trace.h"

namespace kyvgdi {

CR80YMCManager::CR80YMCManager(IGDataMemoryManager* memory, MediaDefinition* media)
    : GenericDataManager(memory, media) {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +CR80YMCManager (%lx)\r\n", this);
}

CR80YMCManager::~CR80YMCManager() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -CR80YMCManager (%lx)\r\n", this);
}

void CR80YMCManager::setPixel(int x, int y, const IPixel* pixel) {
    // The arguments to isInside are swapped because the stored width is the media height: y is
    // checked against H and x against W.
    if (pixel == nullptr || !isInside(y, x)) {
        return;
    }
    const uint64_t plane = media_->pixelCount;
    // With a height of 6 and a pixelCount of 60, dot (2, 3) has index 2 * 6 + 3 = 15, so its
    // components go to bytes 15, 75 and 135.
    const uint64_t index = static_cast<uint64_t>(x) * media_->height + y;
    uint8_t* data = memory_->getPointer(0);
    if (data == nullptr || memory_->getSize() < 3 * plane) {
        return;
    }
    data[index] = pixel->component0();
    data[index + plane] = pixel->component1();
    data[index + 2 * plane] = pixel->component2();
}

void CR80YMCManager::getPixel(int x, int y, IPixel* pixel) const {
    if (pixel == nullptr || !isInside(y, x)) {
        return;
    }
    const uint64_t plane = media_->pixelCount;
    const uint64_t index = static_cast<uint64_t>(x) * media_->height + y;
    const uint8_t* data = memory_->getPointer(0);
    if (data == nullptr || memory_->getSize() < 3 * plane) {
        return;
    }
    pixel->setComponents(data[index], data[index + plane], data[index + 2 * plane]);
}

bool CR80YMCManager::readRun(const PixelRun& run, RunDot* dots) const {
    // A run is straight, so if both its ends are inside, every dot between them is too.
    if (run.count == 0 || !isInside(run.y, run.x) || !isInside(run.lastY(), run.lastX())) {
        return false;
    }
    const uint64_t plane = media_->pixelCount;
    const uint8_t* data = memory_->getPointer(0);
    if (data == nullptr || memory_->getSize() < 3 * plane) {
        return false;
    }
    // Column-major planes: one step along x is a column of H bytes.
    const int64_t step = int64_t(run.dx) * media_->height + run.dy;
    const int64_t index = int64_t(run.x) * media_->height + run.y;
    const uint8_t* y = data + index;
    const uint8_t* m = y + plane;
    const uint8_t* c = m + plane;
    if (step == 1) {
        // A column down the card: three contiguous plane runs.
        for (uint32_t i = 0; i < run.count; ++i) {
            dots[i].c0 = y[i];
            dots[i].c1 = m[i];
            dots[i].c2 = c[i];
        }
        return true;
    }
    // Runs in other directions take the same bytes at multiples of step, which may be negative.
    for (uint32_t i = 0; i < run.count; ++i) {
        const int64_t at = int64_t(i) * step;
        dots[i].c0 = y[at];
        dots[i].c1 = m[at];
        dots[i].c2 = c[at];
    }
    return true;
}

bool CR80YMCManager::writeRun(const PixelRun& run, const RunDot* dots) {
    if (run.count == 0 || !isInside(run.y, run.x) || !isInside(run.lastY(), run.lastX())) {
        return false;
    }
    const uint64_t plane = media_->pixelCount;
    uint8_t* data = memory_->getPointer(0);
    if (data == nullptr || memory_->getSize() < 3 * plane) {
        return false;
    }
    // The same index and step as in readRun, so a run read from here and written back lands on the
    // same bytes.
    const int64_t step = int64_t(run.dx) * media_->height + run.dy;
    int64_t index = int64_t(run.x) * media_->height + run.y;
    for (uint32_t i = 0; i < run.count; ++i, index += step) {
        data[index] = dots[i].c0;
        data[index + plane] = dots[i].c1;
        data[index + 2 * plane] = dots[i].c2;
    }
    return true;
}

bool CR80YMCManager::clear(MediaDefinition* media, bool on) {
    if (media != nullptr) {
        // The new media stays in place even if the checks below fail, and the reported width and
        // height follow it at once.
        media_ = media;
    }
    if (memory_ == nullptr || media_ == nullptr || !media_->isValid()) {
        return false;
    }
    return memory_->allocate(media_->rgbSize, on ? 255 : 0);
}

} // namespace kyvgdi
