// Invariant processors and their texts.
#include "invariant/FactoryGDInvariantProcessor.h"
#include "invariant/InvariantProcessors.h"
#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "store/ColorPixel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// The same walk in whole runs, as the raster operations feed it: one run a column (x fixed) or a row (y fixed).
enum class Walk { Dots, Columns, Rows };
// On a 20 x 10 card, Columns makes 20 runs of 10 dots and Rows makes 10 runs of 20. All three ways
// show the chain the same dots, so they must give the same text.
std::string walkAs(Walk how, IGDInvariantProcessor& chain, uint32_t w, uint32_t h,
                   const std::function<ColorPixel(int, int)>& pixel) {
    if (how == Walk::Dots) {
        return walk(chain, w, h, pixel);
    }
    chain.reset();
    const bool columns = how == Walk::Columns;
    for (uint32_t line = 0; line < (columns ? w : h); ++line) {
        // A column run starts at (line, 0) and steps by (0, 1) for h dots; a row run starts at (0,
        // line) and steps by (1, 0) for w dots. Start, step and length must change together, or
        // the run would leave the card.
        PixelRun run{columns ? int(line) : 0, columns ? 0 : int(line), columns ? 0 : 1, columns ? 1 : 0,
                     columns ? h : w};
        std::vector<RunDot> dots(run.count);
        for (uint32_t i = 0; i < run.count; ++i) {
            const ColorPixel p = pixel(run.xAt(i), run.yAt(i));
            dots[i] = RunDot{p.component0(), p.component1(), p.component2(), 0};
        }
        chain.processRun(run, dots.data());
    }
    return chain.getInvariant().value_or("<none>");
}

// A small card, so that a table of cases walks quickly.
MediaDefinition smallMedia(uint32_t w, uint32_t h) {
    MediaDefinition media;
    media.width = w;
    media.height = h;
    media.pixelCount = uint64_t(w) * h;
    return media;
}

using Dots = std::vector<std::pair<int, int>>;
// The list is captured by value, so the returned function does not depend on the caller's copy. A
// listed dot gets 1 in the third component alone; the others are default pixels, which the tests
// count as blank.
std::function<ColorPixel(int, int)> inkedAt(const Dots& dots) {
    return [dots](int x, int y) {
        for (const auto& dot : dots) {
            if (dot.first == x && dot.second == y) {
                return ColorPixel(0, 0, 1);
            }
        }
        return ColorPixel();
    };
}
} // namespace

// With no panel management set, the colour chain sends Pida alone: the blank share in percent,
// then the means of the three components over the card. 255 in the first component of each dot
// therefore gives 0;255;0;0.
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

// With W = 1016 and both shifts 3, x is measured from 3 to 1012. Columns 1 and 1014 are inked but
// fall outside, so the single dot at x 500 is both start and end.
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
        // Each shift gets its own key number as its value, so a mix-up of two keys would show in
        // the expected 29, 30, 31 and 32.
        blankOptions.setOption(key, key);
    }
    // The custom overlay sends those shifts whatever the dots are. The automatic short panel
    // measures, and on a blank card it keeps its initial value, the card width 1016.
    auto other = factory.create(&blankOptions, &media, FactoryGDInvariantProcessor::kColour);
    EXPECT_EQ(walk(*other, media.width, media.height, [](int, int) { return ColorPixel(); }),
              "\033Pspolc;x;s;29\r\033Pspolc;x;e;30\r\033Pspolc;y;s;31\r\033Pspolc;y;e;32\r"
              "\033Psp;1016\r\033Pida;100;0;0;0\r");

    GDataOptions mono;
    mono.setOption(OptMonoPanelManagement, kPanelCustom);
    mono.setOption(OptMonoPanelShiftXS, 4);
    mono.setOption(OptMonoPanelShiftXE, 5);
    auto black = factory.create(&mono, &media, FactoryGDInvariantProcessor::kMono);
    // Custom mode sends the configured 4 and 5 although all the walked dots are inked. The mono
    // chain adds no Pida command, so the whole text can be compared.
    EXPECT_EQ(walk(*black, 10, 10, [](int, int) { return ColorPixel(255, 255, 255); }),
              "\033Psplc;k;x;s;4\r\033Psplc;k;x;e;5\r");
    EXPECT_EQ(factory.create(&mono, &media, 2), nullptr);
    EXPECT_EQ(factory.create(nullptr, &media, 0), nullptr);
}

// walk() resets the chain, so one chain can serve three cards. On the last, 1 inked dot of 100
// leaves 99 % blank, and its mean of 1 / 100 = 0.01 rounds to 0.
TEST(DriverBenchGdInvariantPIDAProcessor, PartialCoverageRoundsAndResetClearsTheCounts) {
    const MediaDefinition media = smallMedia(10, 10);
    GDataOptions options;
    FactoryGDInvariantProcessor factory;
    auto chain = factory.create(&options, &media, FactoryGDInvariantProcessor::kColour);
    ASSERT_TRUE(chain);
    // A quarter of the card inked: 75 % blank; means 255 x 25 / 100 = 63.75 and 128 x 25 / 100 = 32.
    const auto quarter = [](int x, int y) { return x < 5 && y < 5 ? ColorPixel(255, 128, 0) : ColorPixel(); };
    EXPECT_EQ(walk(*chain, 10, 10, quarter), "\033Pida;75;64;32;0\r");
    // The same chain walked again over a blank card counts that card alone.
    EXPECT_EQ(walk(*chain, 10, 10, [](int, int) { return ColorPixel(); }), "\033Pida;100;0;0;0\r");
    // A dot is inked by any one component.
    EXPECT_EQ(walk(*chain, 10, 10, [](int x, int y) { return ColorPixel(0, 0, x == 0 && y == 0 ? 1 : 0); }),
              "\033Pida;99;0;0;0\r");
}

// The end limit is exclusive: 20 - 3 = 17, so x 16 counts and x 17 does not. An axis without a
// measured dot keeps the card size in both its values, 20;20 or 10;10. The short panel has no end
// shift and sends a single x.
TEST(DriverBenchGdInvariantPspProcessor, ExtentLimitsAlongXAndY) {
    // W 20 x H 10; overlay shifts x 2 / 3 and y 1 / 2 (measured: 2 <= x < 17, 1 <= y < 8); colour shifts 3 / 3
    // (3 <= x < 17); the short panel from x 4 to the end.
    const MediaDefinition media = smallMedia(20, 10);
    struct Case {
        const char* name;
        Dots dots;
        const char* overlay;
        const char* colour;
        const char* shortPanel;
    };
    const Case cases[] = {
        {"blank: the initial first values", {}, "20;20;10;10", "20;20", "20"},
        {"one dot", {{5, 4}}, "5;5;4;4", "5;5", "5"},
        {"the first and last measured dots", {{3, 1}, {16, 7}}, "3;16;1;7", "3;16", "16"},
        {"just outside every limit", {{1, 0}, {17, 8}}, "20;20;10;10", "20;20", "17"},
        // x and y are measured apart: a dot outside along one axis still counts along the other.
        {"x outside, y inside / y outside, x inside", {{1, 4}, {10, 9}}, "10;10;4;4", "10;10", "10"},
        {"at the start shifts", {{2, 5}, {4, 5}}, "2;4;5;5", "4;4", "4"},
        {"the short panel measures to the card's end", {{19, 5}}, "20;20;5;5", "20;20", "19"},
    };
    GDataOptions options;
    options.setOption(OptOverlayPanelManagement, kPanelAuto);
    options.setOption(OptOverlayPanelShiftXS, 2);
    options.setOption(OptOverlayPanelShiftXE, 3);
    options.setOption(OptOverlayPanelShiftYS, 1);
    options.setOption(OptOverlayPanelShiftYE, 2);
    options.setOption(OptColorPanelManagement, kPanelAuto);
    options.setOption(OptColorPanelShiftXS, 3);
    options.setOption(OptColorPanelShiftXE, 3);
    options.setOption(OptShortPanelManagement, kPanelAuto);
    options.setOption(OptShortPanelShift, 4);
    FactoryGDInvariantProcessor factory;
    for (const Case& c : cases) {
        // A fresh chain runs for each feeding order, since the extents must not depend on whether
        // the dots arrive singly, in columns or in rows.
        for (Walk how : {Walk::Dots, Walk::Columns, Walk::Rows}) {
            auto chain = factory.create(&options, &media, FactoryGDInvariantProcessor::kColour);
            ASSERT_TRUE(chain);
            const std::string text = walkAs(how, *chain, 20, 10, inkedAt(c.dots));
            std::string values; // the numbers of the extent commands, in order
            // Goes from one ESC to the next and stops at Pida, whose values are not extents. From
            // each command it keeps what lies between the last ';' and the CR: ESC Pspolc;x;s;5 CR
            // gives 5.
            for (size_t at = text.find('\033'); at != std::string::npos && text.compare(at, 5, "\033Pida") != 0;
                 at = text.find('\033', at + 1)) {
                const size_t end = text.find('\r', at);
                const size_t semi = text.rfind(';', end);
                values += (values.empty() ? "" : ";") + text.substr(semi + 1, end - semi - 1);
            }
            EXPECT_EQ(values, std::string(c.overlay) + ";" + c.colour + ";" + c.shortPanel)
                << c.name << " (walk " << int(how) << "): " << text;
        }
    }
}

// Mode 2 sends the configured shifts as they are, mode 3 the measured extent. The texts keep the
// order overlay, colour, short panel in any mix of the modes below.
TEST(DriverBenchGdInvariantPspProcessor, OnlyModesTwoAndThreeSendText) {
    const MediaDefinition media = smallMedia(20, 10);
    struct Case {
        uint32_t overlay, colour, shortPanel;
        std::string text;
    };
    // Configured shifts 1 to 7 (mode 2) or the one dot at (10, 5) (mode 3).
    const std::string o2 = "\033Pspolc;x;s;1\r\033Pspolc;x;e;2\r\033Pspolc;y;s;3\r\033Pspolc;y;e;4\r";
    const std::string o3 = "\033Pspolc;x;s;10\r\033Pspolc;x;e;10\r\033Pspolc;y;s;5\r\033Pspolc;y;e;5\r";
    const std::string c2 = "\033Psplc;c;x;s;5\r\033Psplc;c;x;e;6\r", c3 = "\033Psplc;c;x;s;10\r\033Psplc;c;x;e;10\r";
    const std::string s2 = "\033Psp;7\r", s3 = "\033Psp;10\r";
    const Case cases[] = {
        {2, 2, 2, o2 + c2 + s2},
        {3, 3, 3, o3 + c3 + s3},
        // A mode other than 2 or 3 leaves out that processor's text alone.
        {1, 3, 4, c3},
        {3, 1, 2, o3 + s2},
        {4, 0, 3, s3},
        {0, 2, 1, c2},
    };
    FactoryGDInvariantProcessor factory;
    for (const Case& c : cases) {
        GDataOptions options;
        options.setOption(OptOverlayPanelManagement, c.overlay);
        options.setOption(OptColorPanelManagement, c.colour);
        options.setOption(OptShortPanelManagement, c.shortPanel);
        uint32_t shift = 1;
        // The keys get 1 to 7 in list order, so each number in a mode 2 text points to its key.
        // The same shifts bound mode 3: overlay 1 <= x < 18 and 3 <= y < 6, colour 5 <= x < 14,
        // short panel from x 7. The dot at (10, 5) lies inside them all.
        for (uint32_t key : {OptOverlayPanelShiftXS, OptOverlayPanelShiftXE, OptOverlayPanelShiftYS,
                             OptOverlayPanelShiftYE, OptColorPanelShiftXS, OptColorPanelShiftXE, OptShortPanelShift}) {
            options.setOption(key, shift++);
        }
        auto chain = factory.create(&options, &media, FactoryGDInvariantProcessor::kColour);
        ASSERT_TRUE(chain);
        const std::string text = walk(*chain, 20, 10, inkedAt({{10, 5}}));
        EXPECT_EQ(text.substr(0, text.find("\033Pida;")), c.text)
            << c.overlay << "/" << c.colour << "/" << c.shortPanel;
    }
    GDataOptions none;
    EXPECT_EQ(walk(*factory.create(&none, &media, FactoryGDInvariantProcessor::kMono), 20, 10, inkedAt({{10, 5}})), "");
}

TEST(DriverBenchGdInvariantProcessor, TextThatDoesNotFitGivesNoneForTheChain) {
    // Own text: ESC + name + ";20" + CR = name + 5 characters; it must stay below 125.
    const auto psp = [](size_t nameLength, std::unique_ptr<IGDInvariantProcessor> next = nullptr) {
        // The walked card is blank and 20 wide, so the automatic panel sends its initial value 20.
        // The length of the name then alone decides the length of the text.
        return std::make_unique<GdInvariantPspProcessor>(std::string(nameLength, 'n'), "", kPanelAuto, 0, 0, 20,
                                                         std::move(next));
    };
    const auto text = [](IGDInvariantProcessor& chain) {
        return walk(chain, 20, 1, [](int, int) { return ColorPixel(); });
    };
    // 119 + 5 = 124 still fits; one more character makes 125 and gives none. The temporary chain
    // lives until the end of the full expression, so it outlasts the walk.
    EXPECT_EQ(text(*psp(119)).size(), 124u);
    EXPECT_EQ(text(*psp(120)), "<none>");
    // The tail's text does not fit: nothing for the whole chain.
    EXPECT_EQ(text(*psp(3, psp(120))), "<none>");
    // Each fits alone, together 124 + 124 = 248 fits, 124 + 126 does not.
    EXPECT_EQ(text(*psp(119, psp(119))).size(), 248u);
    // The own texts are 124, 6 and 124 characters long, 254 in all: each fits by itself, but the
    // chain as a whole gives none.
    EXPECT_EQ(text(*psp(119, psp(1, psp(119)))), "<none>");
}

TEST(DriverBenchFactoryGDInvariantProcessor, MissingParametersOrUnknownKindGiveNoChain) {
    MediaDefinition media;
    GDataOptions options;
    FactoryGDInvariantProcessor factory;
    EXPECT_EQ(factory.create(&options, nullptr, FactoryGDInvariantProcessor::kColour), nullptr);
    EXPECT_EQ(factory.create(nullptr, nullptr, FactoryGDInvariantProcessor::kMono), nullptr);
    EXPECT_EQ(factory.create(&options, &media, -1), nullptr);
    // Options that set nothing are enough for a chain; a null pointer stands for missing
    // parameters or an unknown kind.
    EXPECT_NE(factory.create(&options, &media, FactoryGDInvariantProcessor::kMono), nullptr);
}
