/*
 * Assembles the processors that measure one face, configured from the option values and the media
 * size. The option values are read while the chain is built, so a later option change does not
 * reach an existing chain. The caller feeds dots to the returned head, which owns the processors
 * behind it.
 */
#include "invariant/FactoryGDInvariantProcessor.h"

#include "infra/Trace.h"
#include "invariant/InvariantProcessors.h"
#include "options/OptionKeys.h"

namespace kyvgdi {

std::unique_ptr<IGDInvariantProcessor>
FactoryGDInvariantProcessor::create(const IGDataOptions* options, const MediaDefinition* media, int kind) const {
    if (options == nullptr || media == nullptr) {
        trace("[KYVERN UNIDRIVER][FactoryGDInvariantProcessor] WARNING - NULL parameter - returns NULL - options: %lx "
              "media: %lx\r\n",
              options, media);
        return nullptr;
    }
    const auto opt = [options](uint32_t key) { return options->getOption(key); };
    if (kind == kColour) {
        // Built from the tail to the head, because each constructor takes ownership of the
        // processor that follows it. The texts therefore come out in the reverse of this building
        // order.
        auto pida = std::make_unique<GdInvariantPIDAProcessor>(media->pixelCount);
        // The empty second name leaves out the end command, and end shift 0 lets the measured
        // range reach the full media width.
        auto shortPanel = std::make_unique<GdInvariantPspProcessor>(
            "Psp", "", opt(OptShortPanelManagement), opt(OptShortPanelShift), 0, media->width, std::move(pida));
        auto colourPanel = std::make_unique<GdInvariantPspProcessor>(
            "Psplc;c;x;s", "Psplc;c;x;e", opt(OptColorPanelManagement), opt(OptColorPanelShiftXS),
            opt(OptColorPanelShiftXE), media->width, std::move(shortPanel));
        return std::make_unique<GdInvariantPspOverlayProcessor>(
            opt(OptOverlayPanelManagement), opt(OptOverlayPanelShiftXS), opt(OptOverlayPanelShiftXE),
            opt(OptOverlayPanelShiftYS), opt(OptOverlayPanelShiftYE), media->width, media->height,
            std::move(colourPanel));
    }
    if (kind == kMono) {
        // No next processor is passed, so this one is the whole chain.
        return std::make_unique<GdInvariantPspProcessor>("Psplc;k;x;s", "Psplc;k;x;e", opt(OptMonoPanelManagement),
                                                         opt(OptMonoPanelShiftXS), opt(OptMonoPanelShiftXE),
                                                         media->width);
    }
    return nullptr;
}

} // namespace kyvgdi
