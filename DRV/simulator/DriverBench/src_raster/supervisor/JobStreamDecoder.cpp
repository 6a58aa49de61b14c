/*
 * Turns a job stream back into viewable bitmaps. The parser fills three panel stores that run
 * shares with three supervisors; a store that holds data is copied into a page with the mirroring
 * undone and saved, and colour and black also go into a composite. The stores are emptied after
 * each section, because an empty store is what marks a panel as absent in the next one.
 */
#include "supervisor/JobStreamDecoder.h"

#include "infra/Trace.h"
#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "parser/CR80DBParser.h"
#include "raster/RasterOperations.h"
#include "store/GDMemoryManager.h"
#include "supervisor/MonoDeviceSupervisor.h"
#include "platform/WinFormat.h"

#include <cstring>

namespace kyvgdi {

namespace {
// The composite starts as the colour page: both are 24-bit pages of the same media, cleared alike, so the
// page's bytes are what the same copy walk would leave in the composite.
bool copyStore(MonoDeviceSupervisor* from, MonoDeviceSupervisor* to) {
    // The sizes must match and not be 0, since memcpy takes the source's size for both stores.
    IGDataMemoryManager* source = from->memory();
    IGDataMemoryManager* target = to->memory();
    if (source->getSize() != target->getSize() || source->getSize() == 0) {
        return false;
    }
    std::memcpy(target->getPointer(0), source->getPointer(0), source->getSize());
    return true;
}
} // namespace

JobStreamDecoder::JobStreamDecoder(std::string pattern) : pattern_(std::move(pattern)) {}

bool JobStreamDecoder::run(FILE* stream) {
    GDataOptions options;
    GDMemoryManager colourMemory;
    GDMemoryManager blackMemory;
    GDMemoryManager overlayMemory;
    MediaDefinition media;
    CR80DBParser parser(&colourMemory, &blackMemory, &overlayMemory);
    MonoDeviceSupervisor colour(&media, MonoDeviceSupervisor::kColorPanels, &colourMemory, nullptr, &options);
    MonoDeviceSupervisor black(&media, MonoDeviceSupervisor::kBlackPanel, &blackMemory);
    MonoDeviceSupervisor overlay(&media, MonoDeviceSupervisor::kOverlayPanel, &overlayMemory);
    MonoDeviceSupervisor all(&media, MonoDeviceSupervisor::kColorPage);
    MonoDeviceSupervisor colourPage(&media, MonoDeviceSupervisor::kColorPage);
    MonoDeviceSupervisor monoPage(&media, MonoDeviceSupervisor::kMonoPage);

    bool ok = true;
    bool more = true;
    while (more && ok) {
        // The 7-bit marker belongs to the section that sets it.
        options.removeOption(OptInputQualityMode);
        // A false return ends the loop but may still come with a last section to write, so hasData
        // is tested after it; a parse failure leaves before that.
        more = parser.parseStream(stream, &options, &media);
        if (!more && parser.hasFailed()) {
            return false;
        }
        if (parser.hasData()) {
            // run does not reset the number, so a second stream on the same decoder goes on
            // counting. With pattern "card", the composite of section 3 is card_3_All.bmp.
            const int n = ++sections_;
            auto name = [&](const char* format) { return platform::WinFormat(format, pattern_, n); };
            ok = all.clear(&media, false);
            if (ok && colourMemory.getSize() != 0) {
                colour.setOrientation(parser.getOrientation(), nullptr);
                ok = colour.process() && colourPage.clear(&media, false) &&
                     StandardRasterOperation(&colourPage).apply(&colour, copyPixel, nullptr, keepX, mirrorY) &&
                     colourPage.save(name(kColorFile)) && copyStore(&colourPage, &all);
            }
            // mirrorX undoes the panel's layout: for a width of 1000, panel column 0 is page
            // column 999. The result is in page coordinates, so it joins the composite with keepX
            // and keepY.
            if (ok && blackMemory.getSize() != 0) {
                black.setOrientation(2, &media);
                ok = monoPage.clear(&media, false) &&
                     StandardRasterOperation(&monoPage).apply(&black, copyPixel, nullptr, mirrorX, keepY) &&
                     monoPage.save(name(kBlackFile)) &&
                     StandardRasterOperation(&all).apply(&monoPage, orPixel, nullptr, keepX, keepY);
            }
            ok = ok && all.save(name(kAllFile));
            // Comes after the composite is saved, which thus holds no overlay. monoPage can be
            // cleared and used again because the black page is already merged.
            if (ok && overlayMemory.getSize() != 0) {
                overlay.setOrientation(2, &media);
                ok = monoPage.clear(&media, false) &&
                     StandardRasterOperation(&monoPage).apply(&overlay, copyPixel, nullptr, mirrorX, keepY) &&
                     monoPage.save(name(kOverlayFile));
            }
            colourMemory.allocate(0, 0);
            blackMemory.allocate(0, 0);
            overlayMemory.allocate(0, 0);
        }
    }
    return ok;
}

} // namespace kyvgdi
