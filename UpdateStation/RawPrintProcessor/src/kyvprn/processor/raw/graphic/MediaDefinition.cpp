/*
 * Turns a card size in 300-dpi dots and a resolution into device dots and panel byte counts. The
 * constructor and familyMedia both go through setResolution, so the derived sizes are always set
 * together from one request. A later call replaces the earlier result completely.
 */
#include "kyvprn/processor/raw/graphic/MediaDefinition.h"

#include "kyvprn/processor/raw/Allocator.h"

#include "infra/CardGeometry.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {

MediaDefinition::MediaDefinition() {
    setResolution(kStandardDpi, kStandardDpi, kStandardCardWidth, kStandardCardHeight);
}

void MediaDefinition::setResolution(uint32_t newDpiX, uint32_t newDpiY, uint32_t newCrWidth, uint32_t newCrHeight) {
    Allocator::trace(u"[RAWPROCESSOR] [MediaDefinition::setResolution] [ptr:%lx, dpiX:%lu, dpiY:%lu, CRWidth:%lu, "
                     u"CRHeight:%lu]\r\n",
                     this, newDpiX, newDpiY, newCrWidth, newCrHeight);
    dpiX = newDpiX;
    dpiY = newDpiY;
    crWidth = newCrWidth;
    crHeight = newCrHeight;
    const uint64_t w = kyvgdi::geometry::dotsAt(newCrWidth, newDpiX);
    const uint64_t h = kyvgdi::geometry::dotsAt(newCrHeight, newDpiY);
    if (w * h * 3 > UINT32_MAX || w > UINT32_MAX || h > UINT32_MAX) {
        // Only the derived sizes become 0; the resolution and card fields keep what was asked for.
        width = height = pixelCount = colourSize = monoSize = 0;
    } else {
        width = static_cast<uint32_t>(w);
        height = static_cast<uint32_t>(h);
        // The standard card gives 1016 x 648 = 658,368 dots, 1,975,104 colour bytes and 82,296
        // mono bytes. The division by 8 drops any remainder.
        pixelCount = width * height;
        colourSize = pixelCount * 3;
        monoSize = pixelCount / 8;
    }
    Allocator::trace(
        u"[RAWPROCESSOR] [MediaDefinition::setResolution] [Length Computation from DPI - Width:%lu Height:%lu]\r\n",
        width, height);
}

MediaDefinition familyMedia(int32_t familyKind) {
    MediaDefinition media;
    if (familyKind == kLunetraFamily) {
        // At 600 dpi the 1024 x 650 card becomes 2048 x 1300 dots. Any other kind keeps the
        // standard card set by the constructor.
        media.setResolution(kLunetraDpi, kLunetraDpi, kLunetraCardWidth, kLunetraCardHeight);
    }
    return media;
}

} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
