/*
 * Lets each processor handle dots, runs, resets and text for itself and then hand the call to the
 * next one. Derived classes supply the own-part hooks, while this class does the forwarding and
 * joins the texts from head to tail.
 */
#include "invariant/GenericCompositeInvariantProcessor.h"

#include "store/ColorPixel.h"

namespace kyvgdi {

void GenericCompositeInvariantProcessor::processPixel(int x, int y, const IPixel* pixel) {
    // A null pixel is skipped here but still passed on, so the hooks can rely on a non-null pixel.
    if (pixel != nullptr) {
        processOwnPixel(x, y, pixel);
    }
    if (next_) {
        next_->processPixel(x, y, pixel);
    }
}

void GenericCompositeInvariantProcessor::processRun(const PixelRun& run, const RunDot* dots) {
    processOwnRun(run, dots);
    if (next_) {
        next_->processRun(run, dots);
    }
}

void GenericCompositeInvariantProcessor::processOwnRun(const PixelRun& run, const RunDot* dots) {
    ColorPixel pixel;
    for (uint32_t i = 0; i < run.count; ++i) {
        pixel.setComponents(dots[i].c0, dots[i].c1, dots[i].c2);
        processOwnPixel(run.xAt(i), run.yAt(i), &pixel);
    }
}

void GenericCompositeInvariantProcessor::reset() {
    resetOwn();
    if (next_) {
        next_->reset();
    }
}

std::optional<std::string> GenericCompositeInvariantProcessor::getInvariant() {
    std::string own = ownText();
    // An own text of 124 characters passes and one of 125 fails the whole chain.
    if (own.size() >= kOwnTextSize) {
        return std::nullopt;
    }
    if (!next_) {
        return own;
    }
    std::optional<std::string> rest = next_->getInvariant();
    if (!rest) {
        return std::nullopt;
    }
    std::string text = own + *rest;
    // Checked at each link that has a successor, so a joined text has at most 249 characters.
    if (text.size() >= kChainedTextSize) {
        return std::nullopt;
    }
    return text;
}

} // namespace kyvgdi
