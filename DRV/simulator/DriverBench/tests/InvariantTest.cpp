// Invariant processors and their texts.
#include "invariant/FactoryGDInvariantProcessor.h"
#include "invariant/InvariantProcessors.h"
#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "store/ColorPixel.h"

#include <gtest/gtest.h>

using namespace kyvgdi;

namespace {
std::string walk(IGDInvariantProcessor& chain, uint32_t w, uint32_t h,
                 const std::function<ColorPixel(int, int)>& pixel) {
    chain.reset();
    for (uint32_t x = 0; x < w; ++x) {
        for (uint32_t y = 0; y < h; ++y) {
            const ColorPixel p = pixel(int(x), int(y));
            chain.processPixel(int(x), int(y), &p);
        }
    }
    return chain.getInvariant().value_or("<none>");
}
} // namespace

TEST(DriverBenchGdInvariantPIDAProcessor, BlankAndFullCards) {
    MediaDefinition media;
    GDataOptions options;
    FactoryGDInvariantProcessor factory;
    auto blank = factory.create(&options, &media, FactoryGDInvariantProcessor::kColour);
    ASSERT_TRUE(blank);
    EXPECT_EQ(walk(*blank, media.width, media.height, [](int, int) { return ColorPixel(); }), "\033Pida;100;0;0;0\r");
    auto full = factory.create(&options, &media, FactoryGDInvariantProcessor::kColour);
    EXPECT_EQ(walk(*full, media.width, media.height, [](int, int) { return ColorPixel(255, 0, 0); }),
              "\033Pida;0;255;0;0\r");
}

TEST(DriverBenchGdInvariantPspProcessor, ManagementModesAndShifts) {
    MediaDefinition media;
    GDataOptions options;
    options.setOption(OptColorPanelManagement, kPanelAuto);
    options.setOption(OptColorPanelShiftXS, 3);
    options.setOption(OptColorPanelShiftXE, 3);
    FactoryGDInvariantProcessor factory;
    auto chain = factory.create(&options, &media, FactoryGDInvariantProcessor::kColour);
    const std::string text = walk(*chain, media.width, media.height, [](int x, int y) {
        // Dots below the start shift and from W - end shift on are not measured.
        return (x == 500 && y == 7) || x == 1 || x == 1014 ? ColorPixel(9, 9, 9) : ColorPixel();
    });
    EXPECT_EQ(text.substr(0, text.find("\033Pida")), "\033Psplc;c;x;s;500\r\033Psplc;c;x;e;500\r");

    GDataOptions blankOptions;
    blankOptions.setOption(OptShortPanelManagement, kPanelAuto);
    blankOptions.setOption(OptOverlayPanelManagement, kPanelCustom);
    for (uint32_t key :
         {OptOverlayPanelShiftXS, OptOverlayPanelShiftXE, OptOverlayPanelShiftYS, OptOverlayPanelShiftYE}) {
        blankOptions.setOption(key, key);
    }
    auto other = factory.create(&blankOptions, &media, FactoryGDInvariantProcessor::kColour);
    EXPECT_EQ(walk(*other, media.width, media.height, [](int, int) { return ColorPixel(); }),
              "\033Pspolc;x;s;29\r\033Pspolc;x;e;30\r\033Pspolc;y;s;31\r\033Pspolc;y;e;32\r"
              "\033Psp;1016\r\033Pida;100;0;0;0\r");

    GDataOptions mono;
    mono.setOption(OptMonoPanelManagement, kPanelCustom);
    mono.setOption(OptMonoPanelShiftXS, 4);
    mono.setOption(OptMonoPanelShiftXE, 5);
    auto black = factory.create(&mono, &media, FactoryGDInvariantProcessor::kMono);
    EXPECT_EQ(walk(*black, 10, 10, [](int, int) { return ColorPixel(255, 255, 255); }),
              "\033Psplc;k;x;s;4\r\033Psplc;k;x;e;5\r");
    EXPECT_EQ(factory.create(&mono, &media, 2), nullptr);
    EXPECT_EQ(factory.create(nullptr, &media, 0), nullptr);
}
