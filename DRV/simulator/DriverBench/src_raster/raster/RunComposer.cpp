/*
 * Composes straight runs of dots from a source store into a destination store, taking whole runs
 * where both sides allow it. readSource or readDots must succeed first for a run; the caller may
 * then alter sourceDots(), and compose writes the result for the same destination run. Both read
 * methods share one mapping from destination to source coordinates, and a false return means that
 * no dots are ready for compose.
 */
#include "raster/RunComposer.h"

#include "store/ColorPixel.h"
#include "store/MonochromePixel.h"

namespace kyvgdi {
namespace {
bool linearMapping(CoordinateFunction f) {
    return f == keepX || f == keepY || f == mirrorX || f == mirrorY;
}
} // namespace

RunComposer::RunComposer(IGDataSupervisor* source, IGDataSupervisor* destination, PixelOperation operation,
                         CoordinateFunction fx, CoordinateFunction fy, uint32_t width, uint32_t height)
    : source_(source), destination_(destination), operation_(operation), fx_(fx), fy_(fy), width_(int(width)),
      height_(int(height)) {
    kind_ = operation == copyPixel
                ? Kind::kCopy
                : (operation == orPixel ? Kind::kOr : (operation == notPixel ? Kind::kNot : Kind::kOther));
    // The mapping functions are matched by address, so a function with the same formula but
    // another address is refused.
    usable_ = source != nullptr && source != destination && linearMapping(fx) && linearMapping(fy);
    sourceColour_ = source != nullptr && source->colourPixels();
    destinationColour_ = destination != nullptr && destination->colourPixels();
    const size_t longest = std::max(width, height);
    // Both buffers hold the longer side: 10 x 6 gives room for 10 dots, and readDots turns down a
    // run of 11.
    sourceDots_.resize(longest);
    destinationDots_.resize(longest);
}

bool RunComposer::readSource(const PixelRun& d) {
    if (!readDots(d)) {
        return false;
    }
    lastPixel_ = source_->pixelAt(sourceRun_.lastX(), sourceRun_.lastY());
    return true;
}

bool RunComposer::readDots(const PixelRun& d) {
    if (!usable_ || d.count == 0 || d.count > sourceDots_.size()) {
        return false;
    }
    const int x = fx_(d.x, d.y, width_, height_);
    const int y = fy_(d.x, d.y, width_, height_);
    // The source step comes from mapping the next dot too and subtracting: images 7 and 6 in x
    // give a step of -1. One step fits the whole run only because usable_ admits linear mappings
    // alone.
    const int nx = fx_(d.x + d.dx, d.y + d.dy, width_, height_);
    const int ny = fy_(d.x + d.dx, d.y + d.dy, width_, height_);
    sourceRun_ = PixelRun{x, y, nx - x, ny - y, d.count};
    return componentsOnly_ ? source_->readRunComponents(sourceRun_, sourceDots_.data())
                           : source_->readRun(sourceRun_, sourceDots_.data());
}

void RunComposer::setLastSourcePixel(bool on) {
    if (lastPixel_ != nullptr) {
        lastPixel_->set(on ? 1 : 0);
    }
}

void RunComposer::compose(const PixelRun& d) {
    const RunDot* s = sourceDots_.data();
    RunDot* out = destinationDots_.data();
    bool ready = true;
    switch (kind_) {
    case Kind::kCopy:
        if (destination_->writeRun(d, s)) {
            return;
        }
        ready = false;
        break;
    case Kind::kNot:
        for (uint32_t i = 0; i < d.count; ++i) {
            out[i] = setDot(destinationColour_, s[i].black == 0);
        }
        break;
    case Kind::kOr:
        // Dots whose source is not black must keep their old value, so the destination run is read
        // before it is written back.
        ready = destination_->readRun(d, out);
        if (ready) {
            const RunDot on = setDot(destinationColour_, true);
            for (uint32_t i = 0; i < d.count; ++i) {
                if (s[i].black != 0) {
                    out[i] = on;
                }
            }
        }
        break;
    case Kind::kOther:
        ready = false;
        break;
    }
    // A refused read or write, or an operation without a run form, falls through to the loop
    // below, which starts again from the untouched source dots.
    if (ready && destination_->writeRun(d, out)) {
        return;
    }
    // Dot by dot, with a pixel of the source's kind holding each source dot.
    ColorPixel colour;
    MonochromePixel mono;
    // Only components are carried over, so a colour dot's blackness is worked out afresh at the
    // current black level.
    IPixel* pixel = sourceColour_ ? static_cast<IPixel*>(&colour) : static_cast<IPixel*>(&mono);
    for (uint32_t i = 0; i < d.count; ++i) {
        if (sourceColour_) {
            colour.setComponents(s[i].c0, s[i].c1, s[i].c2);
        } else {
            mono.set(s[i].c0 != 0 ? 1 : 0);
        }
        const int x = d.xAt(i), y = d.yAt(i);
        destination_->setPixel(x, y, operation_(destination_->pixelAt(x, y), pixel));
    }
}

} // namespace kyvgdi
