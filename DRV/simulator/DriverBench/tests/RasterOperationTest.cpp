// Raster operations: halftoning tables on small images, black extraction, rectangle iterators.
#include "infra/StdLGRect.h"
#include "options/OptionKeys.h"
#include "raster/RasterOperations.h"
#include "raster/StdLGRectIterator.h"
#include "store/ColorPixel.h"
#include "supervisor/MonoDeviceSupervisor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kyvgdi;

namespace {
// A small colour page whose dots all have ink c2(x, y) in their third component, and a 1-bit target.
struct Small {
    // Both stores are cleared before the fill, and the first two components stay 0, so the result
    // of an operation depends on c2 alone. The media gets its size first because the supervisors
    // are built on it.
    Small(uint32_t w, uint32_t h, const std::function<uint8_t(int, int)>& c2) {
        media.setResolution(300, 300, w, h);
        source = std::make_unique<MonoDeviceSupervisor>(&media, MonoDeviceSupervisor::kColorPage);
        target = std::make_unique<MonoDeviceSupervisor>(&media, MonoDeviceSupervisor::kBlackPanel);
        source->clear(nullptr, false);
        target->clear(nullptr, false);
        for (int x = 0; x < int(w); ++x) {
            for (int y = 0; y < int(h); ++y) {
                ColorPixel p(0, 0, c2(x, y));
                source->setPixel(x, y, &p);
            }
        }
    }
    // The "on" state the operation gave each dot (copyPixel keeps it: on = light).
    bool on(int x, int y) { return target->pixelAt(x, y)->isBlack(); }
    // Declared ahead of the supervisors, which hold on to its address, so it is destroyed after
    // them.
    MediaDefinition media;
    std::unique_ptr<MonoDeviceSupervisor> source;
    std::unique_ptr<MonoDeviceSupervisor> target;
};
} // namespace

TEST(DriverBenchThresholdingRasterOperation, ThresholdAt128) {
    Small s(2, 1, [](int x, int) { return x == 0 ? 127 : 128; });
    // The threshold is a setting outside the operation object, so it is set before apply() runs.
    setCurrentThreshold(128);
    ThresholdingRasterOperation op(s.target.get());
    ASSERT_TRUE(op.apply(s.source.get(), copyPixel, nullptr, keepX, keepY));
    EXPECT_TRUE(s.on(0, 0)) << "255 - 127 = 128 >= 128";
    // 255 - 128 = 127 falls one short of the threshold. The two dots thus sit on either side of
    // the limit.
    EXPECT_FALSE(s.on(1, 0));
    // Values above a byte are clamped: 300 is kept as 255.
    setCurrentThreshold(300);
    EXPECT_EQ(currentThreshold(), 255);
}

TEST(DriverBenchDitheringRasterOperation, MatrixRepeatsEveryEightDots) {
    // The matrix is compared with 255 - c2, so these inks give 255, 155, 75 and 0.
    for (uint8_t c2 : {uint8_t(0), uint8_t(100), uint8_t(180), uint8_t(255)}) {
        // 16 x 16 dots hold the 8 x 8 matrix four times, so a wrong wrap at dot 8 shows in either
        // direction.
        Small s(16, 16, [c2](int, int) { return c2; });
        ASSERT_TRUE(DitheringRasterOperation(s.target.get()).apply(s.source.get(), copyPixel, nullptr, keepX, keepY));
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 16; ++y) {
                // The comparison is strict: a dot whose 255 - c2 equals its matrix entry stays
                // off.
                ASSERT_EQ(s.on(x, y), (255 - c2) > DitheringRasterOperation::kMatrix[y & 7][x & 7])
                    << int(c2) << " at " << x << "," << y;
            }
        }
    }
    Small corner(8, 8, [](int, int) { return uint8_t(255 - 75); }); // 255 - c2 = 75 > 74
    DitheringRasterOperation(corner.target.get()).apply(corner.source.get(), copyPixel, nullptr, keepX, keepY);
    // The matrix indices are the dot's own coordinates here, so this checks the last entry and the
    // next line the first one.
    EXPECT_TRUE(corner.on(7, 7));
    EXPECT_TRUE(corner.on(0, 0));
}

TEST(DriverBenchOrderedClusteredDotDitheringRasterOperation, ScreenValues) {
    // This screen compares c2 itself, not 255 - c2, and a dot is on when c2 is below its screen
    // value. Three inks are used: 2 at (0, 0), 3 at (5, 2) and 150 elsewhere. The 3 is the
    // smallest ink that the rule for very light dots no longer catches, so at (5, 2) the screen
    // value decides.
    Small s(8, 8, [](int x, int y) { return uint8_t(x == 5 && y == 2 ? 3 : (x == 0 && y == 0 ? 2 : 150)); });
    ASSERT_TRUE(OrderedClusteredDotDitheringRasterOperation(s.target.get())
                    .apply(s.source.get(), copyPixel, nullptr, keepX, keepY));
    EXPECT_TRUE(s.on(0, 0)) << "c2 below 3 is always on";
    EXPECT_FALSE(s.on(5, 2)) << "screen value 0";
    EXPECT_TRUE(s.on(1, 1)) << "150 < 224";
    EXPECT_FALSE(s.on(5, 1)) << "150 >= 24";
}

TEST(DriverBenchFloydRasterOperation, ErrorDiffusionOnAUniformArea) {
    // An ink of 128 lies just outside the "on" range, so the first dot is off and each later dot
    // depends on the error carried to it.
    Small s(4, 2, [](int, int) { return uint8_t(128); });
    ASSERT_TRUE(FloydRasterOperation(s.target.get()).apply(s.source.get(), copyPixel, nullptr, keepX, keepY));
    // Row 0: v = 128 off, e = -127: e7 = -55 so v = 73 on; e = 73: e7 = 31, v = 128 + 31 = 159 off; ...
    EXPECT_FALSE(s.on(0, 0));
    EXPECT_TRUE(s.on(1, 0));
    EXPECT_FALSE(s.on(2, 0));
    // Replay the rule independently over the whole area.
    int cur[4 + 16] = {}, next[4 + 16] = {};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int v = cur[x] + 128;
            // The range has two ends: a dot is also off when the carried error has pushed v below
            // -127.
            const bool on = v >= -127 && v <= 127;
            ASSERT_EQ(s.on(x, y), on) << x << "," << y;
            // An off dot stands for 255 and an on dot for 0; e is what that choice got wrong. The
            // divisions truncate towards zero: e = -127 gives e7 = -55, e5 = -39 and e3 = -23.
            const int e = v - (on ? 0 : 255), e7 = e * 7 / 16, e5 = e * 5 / 16, e3 = e * 3 / 16;
            next[x] += e5;
            cur[x + 1] += e7;
            // The last share is the remainder, not e / 16, so that truncation loses nothing: -127
            // + 55 + 39 + 23 = -10.
            next[x + 1] += e - e7 - e5 - e3;
            // The first dot has no lower left neighbour, and its share is dropped, not moved
            // elsewhere.
            if (x > 0) {
                next[x - 1] += e3;
            }
        }
        // The collected errors become the current row, and next must go back to zero, or row 0
        // would leak into later rows.
        for (int i = 0; i < 20; ++i) {
            cur[i] = next[i];
            next[i] = 0;
        }
    }
}

TEST(DriverBenchStandardRasterOperation, MirrorsAndPixelOperations) {
    Small s(3, 2, [](int x, int y) { return uint8_t(x == 0 && y == 0 ? 255 : 0); });
    // A colour dot is black only with all three components: make (0, 0) black.
    ColorPixel black(255, 255, 255);
    s.source->setPixel(0, 0, &black);
    // Both mirrors send (0, 0) of the 3 x 2 page to (2, 1), and notPixel turns the one black dot
    // off and the others on.
    ASSERT_TRUE(StandardRasterOperation(s.target.get()).apply(s.source.get(), notPixel, nullptr, mirrorX, mirrorY));
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(s.on(x, y), !(x == 2 && y == 1)) << x << "," << y;
        }
    }
    // Without a source the operation reports failure.
    EXPECT_FALSE(StandardRasterOperation(s.target.get()).apply(nullptr, copyPixel, nullptr, keepX, keepY));
}

TEST(DriverBenchBlackExtraction, WithMemoryReplacesBlackByTheLastLightDotAbove) {
    MediaDefinition media;
    media.setResolution(300, 300, 1, 4);
    MonoDeviceSupervisor colour(&media, MonoDeviceSupervisor::kColorPanels);
    MonoDeviceSupervisor black(&media, MonoDeviceSupervisor::kBlackPanel);
    colour.clear(nullptr, false);
    black.clear(nullptr, false);
    // Black is judged by the sum of the components against three times the level: 3 * 253 = 759.
    // Row 1 sums to 765 and is black, row 2 to 750 and is not.
    const ColorPixel column[4] = {{10, 20, 30}, {255, 255, 255}, {250, 250, 250}, {40, 50, 60}};
    for (int y = 0; y < 4; ++y) {
        colour.setPixel(0, y, &column[y]);
    }
    // The levels are static and shared by all pixels, so they are set before the operation looks
    // at any dot.
    IPixel::setBlackLevel(253);
    IPixel::setDarkLevel(200);
    auto op = FactoryRasterOperation(3, nullptr, &black);
    // The operation writes to both sides: it puts the black dot into the black panel and changes
    // the colour source in place.
    ASSERT_TRUE(op->apply(&colour, orPixel, nullptr, keepX, keepY));
    EXPECT_TRUE(black.pixelAt(0, 1)->isBlack());
    EXPECT_FALSE(black.pixelAt(0, 2)->isBlack()) << "sum 750 below 759";
    ColorPixel p;
    colour.getPixel(0, 1, &p);
    EXPECT_EQ(p.component0(), 10) << "replaced by the dot above";
}

TEST(DriverBenchBlackExtraction, WithFixedColour) {
    MediaDefinition media;
    media.setResolution(300, 300, 2, 1);
    MonoDeviceSupervisor colour(&media, MonoDeviceSupervisor::kColorPanels);
    MonoDeviceSupervisor black(&media, MonoDeviceSupervisor::kBlackPanel);
    colour.clear(nullptr, false);
    black.clear(nullptr, false);
    // The switch goes to the destination, the three replacement components to the source.
    black.setOption(OptBlackSub, 1);
    colour.setOption(OptBlackSubColor1, 1);
    colour.setOption(OptBlackSubColor2, 2);
    colour.setOption(OptBlackSubColor3, 3);
    // 255 + 255 + 250 = 760, just over the limit of 759 that a black level of 253 gives. The dot
    // is in the top row, so there is no dot above to take a colour from.
    ColorPixel inked(255, 255, 250);
    colour.setPixel(1, 0, &inked);
    auto op = FactoryRasterOperation(3, nullptr, &black);
    ASSERT_TRUE(op->apply(&colour, orPixel, nullptr, keepX, keepY));
    EXPECT_TRUE(black.pixelAt(1, 0)->isBlack());
    ColorPixel p;
    colour.getPixel(1, 0, &p);
    EXPECT_EQ(p.component2(), 3);
}

TEST(DriverBenchStdLGRectIterator, TransformAndBlackLevels) {
    StdLGRect list;
    // The numbers are left, top, right and bottom, followed by the tag. A tag other than 0 serves
    // as the black level for that rectangle.
    list.Add(std::make_unique<GRect>(10, 20, 30, 40, 0));
    list.Add(std::make_unique<GRect>(0, 0, 1, 1, 77));
    StdLGRectIterator iterator(&list);
    // Orientation 2 swaps the axes in the list's own rectangles: left and right take 20 and 40
    // from top and bottom, which get 10 and 30.
    iterator.transform(2, 1016, 648);
    EXPECT_EQ(list.at(0)->left, 20u);
    EXPECT_EQ(list.at(0)->right, 40u);
    EXPECT_EQ(list.at(0)->top, 10u);
    EXPECT_EQ(list.at(0)->bottom, 30u);
    IPixel::setBlackLevel(253);
    ASSERT_TRUE(iterator.begin());
    ASSERT_TRUE(iterator.hasCurrent());
    // The call matters for its side effect: fetching a rectangle is what puts its tag in force as
    // the black level.
    iterator.getRect();
    EXPECT_EQ(IPixel::blackLevel(), 253) << "tag 0 keeps the saved level";
    iterator.next();
    iterator.getRect();
    EXPECT_EQ(IPixel::blackLevel(), 77);
    iterator.next();
    EXPECT_FALSE(iterator.hasCurrent());
    EXPECT_EQ(IPixel::blackLevel(), 253) << "restored after the last rectangle";
}
