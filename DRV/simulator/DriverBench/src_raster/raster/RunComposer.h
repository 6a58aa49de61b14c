#pragma once
// The column and row fast path of the raster operations. The source dots of a run are read at once (with
// the mapping functions keepX, keepY, mirrorX and mirrorY a run maps onto a run) and changed as the
// operation's per-dot step changes its source pixel; then the pixel operation is composed with the
// destination a run at once where the destination serves runs, else dot by dot through its pixels. Every dot
// ends as the per-dot walk leaves it, common pixels included where a later dot could see them.
#include "raster/RasterFunctions.h"
#include "store/IGDataSupervisor.h"
#include "store/PixelRun.h"

#include <algorithm>
#include <vector>

namespace kyvgdi {

class RunComposer {
public:
    RunComposer(IGDataSupervisor* source, IGDataSupervisor* destination, PixelOperation operation,
                CoordinateFunction fx, CoordinateFunction fy, uint32_t width, uint32_t height);

    // destination and operation may be null for a composer that only reads (readDots).
    // Whether runs can be used at all: known mapping functions and two different supervisors.
    bool usable() const { return usable_; }

    // Reads the source run under the destination run into sourceDots() and leaves the source's common pixel
    // as pixelAt of the last dot leaves it; false (nothing read) when the source cannot serve the run whole.
    bool readSource(const PixelRun& destinationRun);
    // The same without touching the source's common pixel, for walks that read into a pixel of their own.
    bool readDots(const PixelRun& destinationRun);
    // For a walk whose per-dot change is none: a copy into a colour destination stores only the components
    // (also dot by dot), so the source's black is not worked out.
    void skipBlackOfCopies() { componentsOnly_ = kind_ == Kind::kCopy && destinationColour_; }
    RunDot* sourceDots() { return sourceDots_.data(); }
    const PixelRun& sourceRun() const { return sourceRun_; }

    // The source dot set as IPixel::set(on) sets the source's common pixel.
    RunDot setSourceDot(bool on) const { return setDot(sourceColour_, on); }
    // After a per-dot step that set the last source dot: the common pixel is set the same way.
    void setLastSourcePixel(bool on);

    // dest(x, y) = op(dest(x, y), s) for the run's dots with the source dots read (and changed).
    void compose(const PixelRun& destinationRun);

    // A dot as IPixel::set(on) leaves a pixel of that kind. A colour pixel set off is black only at black
    // level 0 (0 >= 3 x 0); set on it is black at any level.
    static RunDot setDot(bool colourPixel, bool on) {
        const uint8_t value = on ? 255 : 0;
        const bool black = colourPixel ? (on || IPixel::blackLevel() == 0) : on;
        return RunDot{value, value, value, static_cast<uint8_t>(black ? 1 : 0)};
    }

private:
    enum class Kind { kCopy, kOr, kNot, kOther };

    IGDataSupervisor* source_;
    IGDataSupervisor* destination_;
    PixelOperation operation_;
    CoordinateFunction fx_;
    CoordinateFunction fy_;
    int width_;
    int height_;
    Kind kind_;
    bool usable_;
    bool sourceColour_;
    bool destinationColour_;
    bool componentsOnly_ = false;
    PixelRun sourceRun_{};
    IPixel* lastPixel_ = nullptr;
    std::vector<RunDot> sourceDots_;
    std::vector<RunDot> destinationDots_;
};

} // namespace kyvgdi
