/*
 * Turns a resolution and a card size given in 300 dpi dots into the dot size and raster byte
 * counts of one face, and compares a page raster with that size. The constructor goes through
 * setResolution, so a new object already holds computed sizes. isCompatibleFormat is static and
 * reads only the width and height of the media it gets.
 */
#include "infra/MediaDefinition.h"

#include "infra/CardGeometry.h"
#include "infra/Trace.h"

namespace kyvgdi {
MediaDefinition::MediaDefinition() {
    setResolution(kDefaultDpi, kDefaultDpi, kDefaultWidth, kDefaultHeight);
}

bool MediaDefinition::setResolution(uint32_t newDpiX, uint32_t newDpiY, uint32_t newCRWidth, uint32_t newCRHeight) {
    trace("[KYVERN UNIDRIVER][MediaDefinition::setResolution] (ptr:%lx, dpiX:%lu, dpiY:%lu, CRWidth:%lu, "
          "CRHeight:%lu)\r\n",
          this, newDpiX, newDpiY, newCRWidth, newCRHeight);
    // The requested values are kept even when the size is refused; only the computed sizes then
    // drop to 0.
    dpiX = newDpiX;
    dpiY = newDpiY;
    CRWidth = newCRWidth;
    CRHeight = newCRHeight;
    const uint64_t w = geometry::dotsAt(newCRWidth, newDpiX);
    const uint64_t h = geometry::dotsAt(newCRHeight, newDpiY);
    // Each side is bounded before the product is formed: both are then at most 2^26, so w * h
    // stays within 2^52 and cannot wrap.
    valid_ = w > 0 && h > 0 && w <= kMaxPixels && h <= kMaxPixels && w * h <= kMaxPixels;
    width = valid_ ? static_cast<uint32_t>(w) : 0;
    height = valid_ ? static_cast<uint32_t>(h) : 0;
    // The cast makes this a 64-bit product. The default 1016 x 648 gives 658368 dots, 1975104
    // colour bytes and 82296 mono bytes.
    pixelCount = static_cast<uint64_t>(width) * height;
    rgbSize = 3 * pixelCount;
    monoSize = pixelCount >> 3;
    if (!valid_) {
        trace("[KYVERN UNIDRIVER][MediaDefinition::setResolution] ERROR - size out of range (%llu x %llu)\r\n", w, h);
        return false;
    }
    trace("[KYVERN UNIDRIVER][MediaDefinition::setResolution] Length Computation from DPI - Width:%lu Height:%lu\r\n",
          width, height);
    return true;
}

bool MediaDefinition::isCompatibleFormat(const MediaDefinition& media, uint32_t width, uint32_t height,
                                         uint32_t* orientation, uint32_t* targetWidth, uint32_t* targetHeight) {
    const int64_t W = media.width;
    const int64_t H = media.height;
    // Tested before the turned case, so a square media gets orientation 0.
    if (width == W && height == H) {
        *orientation = 0, *targetWidth = width, *targetHeight = height;
        return true;
    }
    if (width == H && height == W) {
        *orientation = 2, *targetWidth = width, *targetHeight = height;
        return true;
    }
    trace("[KYVERN UNIDRIVER][MediaDefinition::isCompatibleFormat] WARNING - return FALSE - Width:%lu Height:%lu\r\n",
          width, height);
    const int64_t w = width;
    const int64_t h = height;
    // Compares squared distances to H x W and W x H; the values are signed because the differences
    // can be negative. For a 1016 x 648 media, a 600 x 1000 page scores 2560 against 296960, so it
    // gets orientation 2 and target 648 x 1016.
    if ((h - W) * (h - W) + (w - H) * (w - H) < (w - W) * (w - W) + (h - H) * (h - H)) {
        *orientation = 2, *targetWidth = media.height, *targetHeight = media.width;
    } else {
        *orientation = 0, *targetWidth = media.width, *targetHeight = media.height;
    }
    return false;
}

} // namespace kyvgdi
