/*
 * Measures ink coverage and the inked extent of a panel, and formats the results as escape
 * commands. Dots arrive singly or in runs and update running totals or first and last positions;
 * ownText turns these into text once the walk is over. The run methods must give the same result
 * as the single-dot methods, so a change to one has to be made in the other.
 */
#include "invariant/InvariantProcessors.h"

#include "infra/Trace.h"
#include "platform/WinFormat.h"

namespace kyvgdi {

// Each component is divided by the fixed area, so the sums are means over the whole area and not
// over the dots seen. With an area of 2, values 100 and 50 give 75.
void GdInvariantPIDAProcessor::processOwnPixel(int, int, const IPixel* pixel) {
    ++total_;
    if (isInked(pixel)) {
        yellow_ += double(pixel->component0()) / double(area_);
        magenta_ += double(pixel->component1()) / double(area_);
        cyan_ += double(pixel->component2()) / double(area_);
    } else {
        ++blank_;
    }
}

void GdInvariantPIDAProcessor::processOwnRun(const PixelRun& run, const RunDot* dots) {
    // The sums take the dots in the same order as processOwnPixel would, so they round the same way.
    total_ += run.count;
    for (uint32_t i = 0; i < run.count; ++i) {
        if (isInked(dots[i])) {
            yellow_ += double(dots[i].c0) / double(area_);
            magenta_ += double(dots[i].c1) / double(area_);
            cyan_ += double(dots[i].c2) / double(area_);
        } else {
            ++blank_;
        }
    }
}

// The area stays, as it belongs to the media and not to one walk.
void GdInvariantPIDAProcessor::resetOwn() {
    blank_ = total_ = 0;
    yellow_ = magenta_ = cyan_ = 0;
}

std::string GdInvariantPIDAProcessor::ownText() {
    // A walk that saw no dot reports a blank card.
    const double percentage = total_ == 0 ? 100.0 : double(blank_) / double(total_) * 100.0;
    trace("[KYVERN UNIDRIVER][GdInvariantPIDAProcessor::getInvariant] Pida - PcPB:%.0lf ; Y:%.0lf ; M:%.0lf ; "
          "C:%.0lf\r\n",
          percentage, yellow_, magenta_, cyan_);
    trace("[KYVERN UNIDRIVER][GdInvariantPIDAProcessor::getInvariant] Pida - NPB:%lu ; NPT:%lu\r\n", blank_, total_);
    // With 3 blank dots out of 4 the first field is 75. The "%.0lf" formats round only here; the
    // sums keep their fractions until then.
    return platform::WinFormat("\033Pida;%.0lf;%.0lf;%.0lf;%.0lf\r", percentage, yellow_, magenta_, cyan_);
}

// The end limit is computed in signed 64 bits, so an end shift wider than the panel gives a
// negative limit that no dot passes, instead of a wrapped large one. firstX_ starts at the width
// and lastX_ at -1, so the first measured dot replaces both.
GdInvariantPspProcessor::GdInvariantPspProcessor(std::string name, std::string secondName, uint32_t management,
                                                 uint32_t startShift, uint32_t endShift, uint32_t width,
                                                 std::unique_ptr<IGDInvariantProcessor> next)
    : GenericCompositeInvariantProcessor(std::move(next)), name_(std::move(name)), secondName_(std::move(secondName)),
      management_(management), startShift_(startShift), endShift_(endShift),
      endLimit_(int64_t(width) - int64_t(endShift)), firstX_(width) {}

void GdInvariantPspProcessor::processOwnPixel(int x, int, const IPixel* pixel) {
    // The start shift is inclusive and the limit exclusive: width 1016 with shifts 10 and 16
    // measures x from 10 to 999. Management 2 reports configured values, so it needs no measuring.
    if (management_ != 2 && x >= startShift_ && x < endLimit_ && isInked(pixel)) {
        firstX_ = std::min<int64_t>(firstX_, x);
        lastX_ = std::max<int64_t>(lastX_, x);
    }
}

void GdInvariantPspProcessor::processOwnRun(const PixelRun& run, const RunDot* dots) {
    if (management_ == 2) {
        return;
    }
    // An x already between firstX_ and lastX_ cannot move either end, so such a column is left
    // without looking at its dots. Before the first hit firstX_ is the width and lastX_ is -1, so
    // no column is skipped for that reason.
    if (run.dx == 0) {
        // A column: one x, measured when it is in range and any of its dots is inked.
        if (run.x < startShift_ || run.x >= endLimit_ || (run.x >= firstX_ && run.x <= lastX_)) {
            return;
        }
        for (uint32_t i = 0; i < run.count; ++i) {
            if (isInked(dots[i])) {
                firstX_ = std::min<int64_t>(firstX_, run.x);
                lastX_ = std::max<int64_t>(lastX_, run.x);
                // One inked dot settles the column, since the others share its x.
                return;
            }
        }
        return;
    }
    // Here x changes along the run, so each dot gets its own range test.
    for (uint32_t i = 0; i < run.count; ++i) {
        const int x = run.xAt(i);
        if (x >= startShift_ && x < endLimit_ && isInked(dots[i])) {
            firstX_ = std::min<int64_t>(firstX_, x);
            lastX_ = std::max<int64_t>(lastX_, x);
        }
    }
}

std::string GdInvariantPspProcessor::ownText() {
    int64_t start = firstX_;
    // When nothing was measured, both ends report the width, such as 1016 and 1016, and the -1
    // marker is never sent.
    int64_t end = lastX_ == -1 ? firstX_ : lastX_;
    if (management_ == 2) {
        start = startShift_;
        // This is the shift itself, not a position counted from the width: an end shift of 16 is
        // sent as 16.
        end = endShift_;
    }
    trace("[KYVERN UNIDRIVER][GdInvariantPspProcessor::getInvariant] %S - Mgt : %d - Value : xs:%ld\r\n", name_,
          management_, start);
    if (!secondName_.empty()) {
        trace("[KYVERN UNIDRIVER][GdInvariantPspProcessor::getInvariant] %S - Mgt : %d - Value : xe:%ld\r\n",
              secondName_, management_, end);
    }
    // Other management values are traced above but add an empty text, which leaves the rest of the
    // chain's text unchanged.
    if (management_ != 2 && management_ != 3) {
        return std::string();
    }
    if (!secondName_.empty()) {
        return platform::WinFormat("\033%s;%d\r\033%s;%d\r", name_, start, secondName_, end);
    }
    return platform::WinFormat("\033%s;%d\r", name_, start);
}

// Sets up both axes like the single-axis processor: signed limits, first positions at the panel
// size and last positions at -1.
GdInvariantPspOverlayProcessor::GdInvariantPspOverlayProcessor(uint32_t management, uint32_t xStart, uint32_t xEnd,
                                                               uint32_t yStart, uint32_t yEnd, uint32_t width,
                                                               uint32_t height,
                                                               std::unique_ptr<IGDInvariantProcessor> next)
    : GenericCompositeInvariantProcessor(std::move(next)), management_(management), xStart_(xStart), xEnd_(xEnd),
      yStart_(yStart), yEnd_(yEnd), xLimit_(int64_t(width) - xEnd), yLimit_(int64_t(height) - yEnd), firstX_(width),
      firstY_(height) {}

void GdInvariantPspOverlayProcessor::processOwnPixel(int x, int y, const IPixel* pixel) {
    if (management_ != 2 && isInked(pixel)) {
        measure(x, y);
    }
}

// The axes are judged separately. With an x limit of 1000, a dot at (1005, 20) leaves the x extent
// alone but can still extend the y extent.
void GdInvariantPspOverlayProcessor::measure(int x, int y) {
    if (x >= xStart_ && x < xLimit_) {
        firstX_ = std::min<int64_t>(firstX_, x);
        lastX_ = std::max<int64_t>(lastX_, x);
    }
    if (y >= yStart_ && y < yLimit_) {
        firstY_ = std::min<int64_t>(firstY_, y);
        lastY_ = std::max<int64_t>(lastY_, y);
    }
}

void GdInvariantPspOverlayProcessor::processOwnRun(const PixelRun& run, const RunDot* dots) {
    if (management_ == 2) {
        return;
    }
    // There is no shortcut for columns here, because y changes along a column and both extents are
    // needed.
    for (uint32_t i = 0; i < run.count; ++i) {
        if (isInked(dots[i])) {
            measure(run.xAt(i), run.yAt(i));
        }
    }
}

std::string GdInvariantPspOverlayProcessor::ownText() {
    // An axis without a measured dot reports the panel size as both its start and its end.
    int64_t xs = firstX_, xe = lastX_ == -1 ? firstX_ : lastX_;
    int64_t ys = firstY_, ye = lastY_ == -1 ? firstY_ : lastY_;
    if (management_ == 2) {
        xs = xStart_, xe = xEnd_, ys = yStart_, ye = yEnd_;
    }
    trace("[KYVERN UNIDRIVER][GdInvariantPspOverlayProcessor::getInvariant] Pspolc - Mgt : %d - Value : xs:%ld xe:%ld "
          "ys:%ld ye:%ld\r\n",
          management_, xs, xe, ys, ye);
    if (management_ != 2 && management_ != 3) {
        return std::string();
    }
    // The arguments must keep the order of the four commands. With four-digit positions the text
    // has 68 characters, within the limit for a processor's own text.
    return platform::WinFormat("\033Pspolc;x;s;%d\r\033Pspolc;x;e;%d\r\033Pspolc;y;s;%d\r\033Pspolc;y;e;%d\r", xs, xe,
                               ys, ye);
}

} // namespace kyvgdi
