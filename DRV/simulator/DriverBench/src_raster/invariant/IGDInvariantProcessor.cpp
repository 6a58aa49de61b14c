/*
 * Supplies the default run handling, which replays a run through processPixel dot by dot, reusing
 * one ColorPixel.
 */
#include "invariant/IGDInvariantProcessor.h"

#include "store/ColorPixel.h"

namespace kyvgdi {

void IGDInvariantProcessor::processRun(const PixelRun& run, const RunDot* dots) {
    ColorPixel pixel;
    for (uint32_t i = 0; i < run.count; ++i) {
        pixel.setComponents(dots[i].c0, dots[i].c1, dots[i].c2);
        processPixel(run.xAt(i), run.yAt(i), &pixel);
    }
}

} // namespace kyvgdi
