/*
 * Moves or samples dots, changing them by threshold, ordered screen, error diffusion, an invariant
 * processor or black extraction. FactoryRasterOperation picks the class; its apply then checks the
 * operands, takes the media size and walks the dots. The screening operations work on runs through
 * RunComposer where the source can serve them and dot by dot otherwise, with the same decision in
 * both paths. The extraction operations walk source coordinates instead and write to both stores.
 * A false result means a missing operand, media, options or buffer, or an iterator that did not
 * begin.
 */
#include "raster/RasterOperations.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"
#include "options/OptionKeys.h"
#include "raster/RasterWalk.h"
#include "raster/RunComposer.h"
#include "store/ColorPixel.h"

#include <algorithm>

namespace kyvgdi {

// The entries are compared with 255 - component2, so a lower component2 turns more cells on. The
// largest entry is 221: a component2 of 33 or less is on in every cell, and 255 is on in none,
// since 0 > 0 fails.
const uint8_t DitheringRasterOperation::kMatrix[8][8] = {
    {0, 112, 28, 140, 7, 119, 35, 147},    {168, 56, 196, 84, 175, 63, 203, 78},  {42, 154, 14, 126, 49, 161, 21, 114},
    {210, 98, 182, 70, 217, 105, 189, 77}, {11, 123, 39, 151, 4, 116, 32, 143},   {179, 67, 207, 95, 172, 59, 200, 88},
    {53, 165, 24, 137, 46, 158, 18, 111},  {221, 109, 193, 81, 214, 102, 159, 74}};

// The upper four rows hold the 32 orders once; the lower four repeat them moved by four columns,
// which staggers the two clusters of a tile.
const uint8_t OrderedClusteredDotDitheringRasterOperation::kOrders[8][8] = {
    {18, 20, 19, 16, 13, 11, 12, 15}, {27, 28, 29, 22, 4, 3, 2, 9},     {26, 31, 30, 21, 5, 0, 1, 10},
    {23, 25, 24, 17, 8, 6, 7, 14},    {13, 11, 12, 15, 18, 20, 19, 16}, {4, 3, 2, 9, 27, 28, 29, 22},
    {5, 0, 1, 10, 26, 31, 30, 21},    {8, 6, 7, 14, 23, 25, 24, 17}};

namespace {
// On false, w and h stay unset, so a caller has to return before using them. The supervisor itself
// must not be null.
bool mediaOf(IGDataSupervisor* supervisor, uint32_t* w, uint32_t* h) {
    MediaDefinition* media = supervisor->getMedia();
    if (media == nullptr) {
        return false;
    }
    *w = media->width;
    *h = media->height;
    return true;
}

// Rectangle bounds of the black extraction: min..max - 1 of each pair, capped at the media.
void extractionBounds(const GRect* r, uint32_t w, uint32_t h, uint32_t* x0, uint32_t* x1, uint32_t* y0, uint32_t* y1) {
    *x0 = std::min(std::min(r->left, r->right), w);
    *x1 = std::min(std::max(r->left, r->right), w);
    *y0 = std::min(std::min(r->top, r->bottom), h);
    *y1 = std::min(std::max(r->top, r->bottom), h);
}

// The common walk a column at a time: where the source serves the column's run, change(column, runs) changes
// the source dots as the operation's per-dot step would and the run is composed; otherwise dot(x, y) per dot.
template <typename Dot, typename Change>
bool walkInRuns(ILGRectIterator* iterator, uint32_t w, uint32_t h, RunComposer& runs, Dot dot, Change change) {
    return walkRectangleColumns(iterator, w, h, [&](int x, int top, uint32_t count) {
        const PixelRun column{x, top, 0, 1, count};
        // An empty column never reaches readSource, so the code behind change and compose can rely
        // on at least one dot. The choice is made per column: one walk may mix both paths, and dot
        // and change therefore have to take the same decision.
        if (count == 0 || !runs.readSource(column)) {
            for (uint32_t i = 0; i < count; ++i) {
                dot(x, top + int(i));
            }
            return;
        }
        change(column, runs);
        runs.compose(column);
    });
}

// A change that sets each source dot on(x, y, dot) as IPixel::set does.
template <typename On> void setSourceDots(const PixelRun& column, RunComposer& runs, On on) {
    // Rewrites the run in place: on sees the dot as it was read, and its answer then replaces that
    // dot before compose uses the run. The coordinates given to on are those of the column, not
    // the ones mapped by fx and fy.
    RunDot* dots = runs.sourceDots();
    bool last = false;
    for (uint32_t i = 0; i < column.count; ++i) {
        last = on(column.xAt(i), column.yAt(i), dots[i]);
        dots[i] = runs.setSourceDot(last);
    }
    // Passes on the state of the last dot, the one that the per-dot path would have set last. With
    // a count of 0 this would report a dot that does not exist; walkInRuns filters that case out.
    runs.setLastSourcePixel(last);
}
} // namespace

// Walks destination coordinates and fetches the source dot through fx and fy. The operation gets
// both pixels and returns the one to store, so copyPixel stores the source pixel and orPixel the
// updated destination pixel. The change for runs is empty because the source dots go through as
// they are.
bool StandardRasterOperation::apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator,
                                    CoordinateFunction fx, CoordinateFunction fy) {
    if (source == nullptr || destination_ == nullptr || operation == nullptr) {
        return false;
    }
    uint32_t w, h;
    if (!mediaOf(destination_, &w, &h)) {
        trace("[KYVERN UNIDRIVER][StandardRasterOperation::apply] WARNING - NULL media - return false\r\n");
        return false;
    }
    const int iw = int(w), ih = int(h);
    RunComposer runs(source, destination_, operation, fx, fy, w, h);
    runs.skipBlackOfCopies();
    return walkInRuns(
        iterator, w, h, runs,
        [&](int x, int y) {
            IPixel* s = source->pixelAt(fx(x, y, iw, ih), fy(x, y, iw, ih));
            destination_->setPixel(x, y, operation(destination_->pixelAt(x, y), s));
        },
        [](const PixelRun&, RunComposer&) {});
}

// Reduces each source dot to on or off before the operation sees it, judging by component2 alone.
// With a threshold of 126, a component2 of 129 gives 126 and is on, while 130 gives 125 and is
// off.
bool ThresholdingRasterOperation::apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator,
                                        CoordinateFunction fx, CoordinateFunction fy) {
    trace("[KYVERN UNIDRIVER][ThresholdingRasterOperation::apply] (threshold value:%d)\r\n", currentThreshold());
    uint32_t w, h;
    // mediaOf has to stay last: it dereferences destination_, which the earlier tests have checked
    // by then.
    if (source == nullptr || destination_ == nullptr || operation == nullptr || !mediaOf(destination_, &w, &h)) {
        trace("[KYVERN UNIDRIVER][ThresholdingRasterOperation::apply] WARNING - NULL Parameter - return false\r\n");
        return false;
    }
    const int iw = int(w), ih = int(h);
    // Read once, so one value holds for the whole walk and for both paths.
    const unsigned threshold = currentThreshold();
    RunComposer runs(source, destination_, operation, fx, fy, w, h);
    return walkInRuns(
        iterator, w, h, runs,
        [&](int x, int y) {
            IPixel* s = source->pixelAt(fx(x, y, iw, ih), fy(x, y, iw, ih));
            s->set(threshold <= 255u - s->component2() ? 1 : 0);
            destination_->setPixel(x, y, operation(destination_->pixelAt(x, y), s));
        },
        [&](const PixelRun& column, RunComposer& r) {
            setSourceDots(column, r, [&](int, int, const RunDot& d) { return threshold <= 255u - d.c2; });
        });
}

// Screens with kMatrix, whose cell is chosen by the destination x and y. The pattern therefore
// stays fixed to the destination even when fx or fy mirrors the source.
bool DitheringRasterOperation::apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator* iterator,
                                     CoordinateFunction fx, CoordinateFunction fy) {
    if (source == nullptr || destination_ == nullptr || operation == nullptr) {
        return false;
    }
    uint32_t w, h;
    if (!mediaOf(destination_, &w, &h)) {
        trace("[KYVERN UNIDRIVER][DitheringRasterOperation::apply] WARNING - NULL media - return false\r\n");
        return false;
    }
    const int iw = int(w), ih = int(h);
    RunComposer runs(source, destination_, operation, fx, fy, w, h);
    return walkInRuns(
        iterator, w, h, runs,
        [&](int x, int y) {
            IPixel* s = source->pixelAt(fx(x, y, iw, ih), fy(x, y, iw, ih));
            // For a component2 of 155 the left side is 100: at x 0, y 0 the entry 0 makes the dot
            // on, at x 1, y 0 the entry 112 leaves it off. The run version below must keep the
            // same strict comparison.
            s->set((255 - s->component2()) > kMatrix[y & 7][x & 7] ? 1 : 0);
            destination_->setPixel(x, y, operation(destination_->pixelAt(x, y), s));
        },
        [&](const PixelRun& column, RunComposer& r) {
            setSourceDots(column, r,
                          [&](int x, int y, const RunDot& d) { return (255 - d.c2) > kMatrix[y & 7][x & 7]; });
        });
}

// Screens with kOrders scaled to the range of component2. The cell is chosen by destination
// coordinates, as in the dithering operation.
bool OrderedClusteredDotDitheringRasterOperation::apply(IGDataSupervisor* source, PixelOperation operation,
                                                        ILGRectIterator* iterator, CoordinateFunction fx,
                                                        CoordinateFunction fy) {
    trace("[KYVERN UNIDRIVER ][OrderedClusteredDotDitheringRasterOperation::apply]\r\n");
    if (source == nullptr || destination_ == nullptr || operation == nullptr) {
        return false;
    }
    uint32_t w, h;
    if (!mediaOf(destination_, &w, &h)) {
        trace("[KYVERN UNIDRIVER][OrderedClusteredDotDitheringRasterOperation::apply] WARNING - NULL Parameter - "
              "return false\r\n");
        return false;
    }
    // The scaled cells run from 0 to 248, so a component2 of 248 or more is off everywhere. For
    // 100, the cells of order 13 (104) and above are on, which is 38 of the 64.
    int screen[8][8];
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            screen[r][c] = kOrders[r][c] * 8;
        }
    }
    const int iw = int(w), ih = int(h);
    RunComposer runs(source, destination_, operation, fx, fy, w, h);
    return walkInRuns(
        iterator, w, h, runs,
        [&](int x, int y) {
            IPixel* s = source->pixelAt(fx(x, y, iw, ih), fy(x, y, iw, ih));
            const int c2 = s->component2();
            // The test against 3 is needed for the cells of order 0: their limit is 0, no
            // component2 lies below it, and they would stay off even in the darkest areas.
            s->set(c2 < 3 ? 1 : (c2 < screen[y & 7][x & 7] ? 1 : 0));
            destination_->setPixel(x, y, operation(destination_->pixelAt(x, y), s));
        },
        [&](const PixelRun& column, RunComposer& r) {
            setSourceDots(column, r,
                          [&](int x, int y, const RunDot& d) { return d.c2 < 3 || int(d.c2) < screen[y & 7][x & 7]; });
        });
}

// Goes row by row rather than by columns, because the error of a dot must reach its right
// neighbour and the row below before those are decided. cur holds the error due to the present
// row, next collects that for the following one.
bool FloydRasterOperation::apply(IGDataSupervisor* source, PixelOperation operation, ILGRectIterator*,
                                 CoordinateFunction fx, CoordinateFunction fy) {
    if (source == nullptr || destination_ == nullptr || operation == nullptr) {
        return false;
    }
    uint32_t w, h;
    if (!mediaOf(destination_, &w, &h)) {
        trace("[KYVERN UNIDRIVER][FloydRasterOperation::apply] WARNING - NULL media - return false\r\n");
        return false;
    }
    // The last dot of a row writes its shares at index w, so the buffers must be longer than the
    // row. No dot reads that entry.
    const size_t entries = static_cast<size_t>(w) + 16;
    auto* cur = static_cast<int*>(Allocator::alloc(entries * sizeof(int)));
    auto* next = static_cast<int*>(Allocator::alloc(entries * sizeof(int)));
    if (cur == nullptr || next == nullptr) {
        trace("[KYVERN UNIDRIVER][FloydRasterOperation::apply] ERROR - Allocation Error - return false\r\n");
        Allocator::desalloc(cur);
        Allocator::desalloc(next);
        return false;
    }
    const int iw = int(w), ih = int(h);
    // The error of a dot goes 7/16 right, 5/16 below, 1/16 below right and 3/16 below left (truncated).
    auto diffuse = [&](int x, int v) {
        // On stands for 0 and off for 255, and v is the dot plus the error it received. The error
        // passed on is the distance to the chosen value: v 100 is on with error 100, v 200 is off
        // with error -55.
        const bool on = v >= -127 && v <= 127;
        const int e = v - (on ? 0 : 255);
        const int e7 = e * 7 / 16;
        const int e5 = e * 5 / 16;
        const int e3 = e * 3 / 16;
        next[x] += e5;
        cur[x + 1] += e7;
        // The below-right share takes what truncation left over, so the four shares add up to e
        // exactly. An error of 100 splits into 43 right, 31 below, 18 below left and 8 below
        // right.
        next[x + 1] += e - e7 - e5 - e3;
        // The first dot has no left neighbour; its 3/16 share is dropped, as index -1 lies before
        // the buffer.
        if (x > 0) {
            next[x - 1] += e3;
        }
        return on;
    };
    RunComposer runs(source, destination_, operation, fx, fy, w, h);
    for (int y = 0; y < ih; ++y) {
        const PixelRun row{0, y, 1, 0, w};
        // Either path runs the same diffuse on the same buffers, so rows served as runs and rows
        // done dot by dot can follow each other without a break in the error.
        if (iw > 0 && runs.readSource(row)) {
            RunDot* dots = runs.sourceDots();
            bool on = false;
            for (int x = 0; x < iw; ++x) {
                // Must go from left to right: diffuse adds to cur[x + 1], which the next turn
                // reads.
                on = diffuse(x, cur[x] + dots[x].c2);
                dots[x] = runs.setSourceDot(on);
            }
            runs.setLastSourcePixel(on);
            runs.compose(row);
        } else {
            for (int x = 0; x < iw; ++x) {
                IPixel* s = source->pixelAt(fx(x, y, iw, ih), fy(x, y, iw, ih));
                const bool dotOn = diffuse(x, cur[x] + s->component2());
                s->set(dotOn ? 1 : 0);
                destination_->setPixel(x, y, operation(destination_->pixelAt(x, y), s));
            }
        }
        // Moves the collected error up one row and clears next. Without the clearing, old shares
        // would be added again to every later row.
        for (size_t i = 0; i < entries; ++i) {
            cur[i] = next[i];
            next[i] = 0;
        }
    }
    Allocator::desalloc(cur);
    Allocator::desalloc(next);
    return true;
}

// Walks destination coordinates dot by dot, with no run path, and lets the processor change a
// working pixel before the operation combines it with the destination.
bool StandardRasterOperationWithInvariant::apply(IGDataSupervisor* source, PixelOperation operation,
                                                 ILGRectIterator* iterator, CoordinateFunction fx,
                                                 CoordinateFunction fy) {
    if (source == nullptr || destination_ == nullptr || operation == nullptr || invariant_ == nullptr) {
        return false;
    }
    uint32_t w, h;
    if (!mediaOf(destination_, &w, &h)) {
        trace("[KYVERN UNIDRIVER][StandardRasterOperationWithInvariant::apply] WARNING - NULL media - return "
              "false\r\n");
        return false;
    }
    // Comes before the first dot, so that the processor starts this pass afresh; the walk must not
    // reset it between rectangles.
    invariant_->reset();
    ColorPixel work;
    const int iw = int(w), ih = int(h);
    return walkRectangles(iterator, w, h, [&](int x, int y) {
        // The dot is read into work, and nothing is written back to the source here. The processor
        // gets the destination coordinates, not the mapped ones.
        source->getPixel(fx(x, y, iw, ih), fy(x, y, iw, ih), &work);
        invariant_->processPixel(x, y, &work);
        destination_->setPixel(x, y, operation(destination_->pixelAt(x, y), &work));
    });
}

// Shows the processor the dots of the destination store, as runs where possible and singly
// otherwise. The operation must not be null although it is never called; a null source is
// accepted.
bool TrivialRasterOperationWithInvariant::apply(IGDataSupervisor*, PixelOperation operation, ILGRectIterator* iterator,
                                                CoordinateFunction fx, CoordinateFunction fy) {
    trace("[KYVERN UNIDRIVER][TrivialRasterOperationWithInvariant::apply] TrivialLGRectIterator \tPTR: %lx\r\n",
          iterator);
    uint32_t w, h;
    if (destination_ == nullptr || operation == nullptr || invariant_ == nullptr || !mediaOf(destination_, &w, &h)) {
        trace("[KYVERN UNIDRIVER][TrivialRasterOperationWithInvariant::apply] WARNING - NULL Parameter - return "
              "false\r\n");
        return false;
    }
    invariant_->reset();
    ColorPixel work;
    const int iw = int(w), ih = int(h);
    // The dots are read by getPixel into a colour pixel: a run's components are the same whatever the store.
    RunComposer runs(destination_, nullptr, nullptr, fx, fy, w, h);
    return walkRectangleColumns(iterator, w, h, [&](int x, int top, uint32_t count) {
        const PixelRun column{x, top, 0, 1, count};
        // The count test also protects the index count - 1 below. An empty column falls through to
        // the loop, which then does nothing.
        if (count > 0 && runs.readDots(column)) {
            const RunDot& last = runs.sourceDots()[count - 1];
            // Leaves work holding the last dot of the run, as the per-dot path would, so that
            // columns of either kind can follow each other.
            work.setComponents(last.c0, last.c1, last.c2);
            invariant_->processRun(column, runs.sourceDots());
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const int y = top + int(i);
            destination_->getPixel(fx(x, y, iw, ih), fy(x, y, iw, ih), &work);
            invariant_->processPixel(x, y, &work);
        }
    });
}

// Walks the source and lets fx and fy give the place in the destination, the reverse of the
// screening operations. The source is changed as well, so a second pass over it finds the
// replacement colour where black was.
bool StandardRasterOperationWithFixedColor::apply(IGDataSupervisor* source, PixelOperation operation,
                                                  ILGRectIterator* iterator, CoordinateFunction fx,
                                                  CoordinateFunction fy) {
    if (source == nullptr || destination_ == nullptr || operation == nullptr) {
        trace("[KYVERN UNIDRIVER][StandardRasterOperationWithFixedColor::apply] WARNING - NULL input - return "
              "false\r\n");
        return false;
    }
    IGDataOptions* options = source->getOptions();
    if (options == nullptr) {
        trace("[KYVERN UNIDRIVER][StandardRasterOperationWithFixedColor::apply] WARNING - NULL Options - return "
              "false\r\n");
        return false;
    }
    uint32_t w, h;
    // Size and bounds come from the source media because the walk runs over source dots; fx and fy
    // mirror within that size too.
    if (!mediaOf(source, &w, &h)) {
        trace("[KYVERN UNIDRIVER][StandardRasterOperationWithFixedColor::apply] WARNING - NULL media - return "
              "false\r\n");
        return false;
    }
    // The casts keep the low eight bits of each option, so 256 would become 0.
    ColorPixel fixed(static_cast<uint8_t>(options->getOption(OptBlackSubColor1)),
                     static_cast<uint8_t>(options->getOption(OptBlackSubColor2)),
                     static_cast<uint8_t>(options->getOption(OptBlackSubColor3)));
    ColorPixel work;
    trace("[KYVERN UNIDRIVER][StandardRasterOperationWithFixedColor::apply] Last Pixel - %u %u %u\r\n",
          fixed.component0(), fixed.component1(), fixed.component2());
    trace("[KYVERN UNIDRIVER][StandardRasterOperationWithFixedColor::apply] BlackLevel - %u\r\n", IPixel::blackLevel());
    // Holds the substitute iterator until the method returns; a given iterator is used but not
    // released.
    std::unique_ptr<TrivialLGRectIterator> own;
    if (iterator == nullptr) {
        own = std::make_unique<TrivialLGRectIterator>(w, h);
        iterator = own.get();
    }
    if (!iterator->begin()) {
        return false;
    }
    const int iw = int(w), ih = int(h);
    while (iterator->hasCurrent()) {
        uint32_t x0, x1, y0, y1;
        // Unlike the common walk, this accepts swapped corners: left 30 and right 10 cover x from
        // 10 to 29.
        extractionBounds(iterator->getRect(), w, h, &x0, &x1, &y0, &y1);
        const unsigned blackSum = 3u * IPixel::blackLevel();
        for (uint32_t x = x0; x < x1; ++x) {
            for (uint32_t y = y0; y < y1; ++y) {
                source->getPixel(int(x), int(y), &work);
                // The sum decides, not the single components: with a black level of 200 the limit
                // is 600, and 250, 200, 150 qualifies although one component is below the level.
                if (work.sum() >= blackSum) {
                    const int tx = fx(int(x), int(y), iw, ih);
                    const int ty = fy(int(x), int(y), iw, ih);
                    destination_->setPixel(tx, ty, operation(destination_->pixelAt(tx, ty), &work));
                    source->setPixel(int(x), int(y), &fixed);
                }
            }
        }
        iterator->next();
    }
    return true;
}

// Walks each column downwards, carrying in mem the colour that replaces black. Take a black level
// of 200, a dark level of 100 and dots with sums 90, 650, 400, 700: the second and fourth are
// extracted and both take the colour of the first, while the third stays and is not remembered.
bool StandardRasterOperationWithMem::apply(IGDataSupervisor* source, PixelOperation operation,
                                           ILGRectIterator* iterator, CoordinateFunction fx, CoordinateFunction fy) {
    if (source == nullptr || destination_ == nullptr || operation == nullptr) {
        return false;
    }
    uint32_t w, h;
    if (!mediaOf(source, &w, &h)) {
        trace("[KYVERN UNIDRIVER][StandardRasterOperationWithMem::apply] WARNING - NULL media - return false\r\n");
        return false;
    }
    ColorPixel mem;
    ColorPixel cur;
    trace("[KYVERN UNIDRIVER][StandardRasterOperationWithMem::apply] Last Pixel - %u %u %u\r\n", mem.component0(),
          mem.component1(), mem.component2());
    trace("[KYVERN UNIDRIVER][StandardRasterOperationWithMem::apply] BlackLevel - %u\r\n", IPixel::blackLevel());
    std::unique_ptr<TrivialLGRectIterator> own;
    if (iterator == nullptr) {
        own = std::make_unique<TrivialLGRectIterator>(w, h);
        iterator = own.get();
    }
    if (!iterator->begin()) {
        return false;
    }
    const int iw = int(w), ih = int(h);
    while (iterator->hasCurrent()) {
        uint32_t x0, x1, y0, y1;
        extractionBounds(iterator->getRect(), w, h, &x0, &x1, &y0, &y1);
        const unsigned blackSum = 3u * IPixel::blackLevel();
        const unsigned darkSum = 3u * IPixel::darkLevel();
        for (uint32_t x = x0; x < x1; ++x) {
            // Starts each column anew, so no colour crosses over from the column to the left. The
            // top dot serves as first replacement even if it is not below the dark level; a black
            // one gives way to 0, 0, 0.
            source->getPixel(int(x), int(y0), &mem);
            if (mem.sum() >= blackSum) {
                mem.setComponents(0, 0, 0);
            }
            for (uint32_t y = y0; y < y1; ++y) {
                source->getPixel(int(x), int(y), &cur);
                if (cur.sum() >= blackSum) {
                    const int tx = fx(int(x), int(y), iw, ih);
                    const int ty = fy(int(x), int(y), iw, ih);
                    destination_->setPixel(tx, ty, operation(destination_->pixelAt(tx, ty), &cur));
                    source->setPixel(int(x), int(y), &mem);
                }
                // Tests cur, which still holds the dot as read and not its replacement. Dots
                // between the two limits leave mem alone, so a dark edge around black does not
                // become the filling colour.
                if (cur.sum() < darkSum) {
                    mem = cur;
                }
            }
        }
        iterator->next();
    }
    return true;
}

// The supervisor becomes the destination of the operation, and the caller owns the result. Null
// pointers are accepted here and make apply return false later. Both objects must outlive the
// operation, which keeps plain pointers; the invariant is used for codes 1 and 4 only.
std::unique_ptr<IGRasterOperation> FactoryRasterOperation(int code, IGDInvariantProcessor* invariant,
                                                          IGDataSupervisor* supervisor) {
    switch (code) {
    case 1:
        return std::make_unique<TrivialRasterOperationWithInvariant>(supervisor, invariant);
    case 3:
        // The choice is made once, from the options of the destination supervisor, whereas the
        // fixed colour itself is read in apply from the options of the source. Without a
        // supervisor or options the memory version is taken.
        if (supervisor != nullptr && supervisor->getOptions() != nullptr &&
            supervisor->getOptions()->getOption(OptBlackSub) == 1) {
            return std::make_unique<StandardRasterOperationWithFixedColor>(supervisor);
        }
        return std::make_unique<StandardRasterOperationWithMem>(supervisor);
    case 4:
        return std::make_unique<StandardRasterOperationWithInvariant>(supervisor, invariant);
    case 5:
        return std::make_unique<FloydRasterOperation>(supervisor);
    case 6:
        return std::make_unique<DitheringRasterOperation>(supervisor);
    case 7:
        return std::make_unique<ThresholdingRasterOperation>(supervisor);
    case 8:
        return std::make_unique<OrderedClusteredDotDitheringRasterOperation>(supervisor);
    // Code 2 and unknown codes end here, so the result is never null.
    default:
        return std::make_unique<StandardRasterOperation>(supervisor);
    }
}

} // namespace kyvgdi
