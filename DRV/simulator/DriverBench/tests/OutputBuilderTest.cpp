// Panel download commands and bitmap files of the output builders.
#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "output/CR80MonoDbOutputBuilder.h"
#include "output/CR80YMCOutputBuilder.h"
#include "output/PanelCommandHeader.h"
#include "store/ColorPixel.h"
#include "supervisor/MonoDeviceSupervisor.h"
#include "store/MonochromePixel.h"

#include <gtest/gtest.h>

using namespace kyvgdi;

// Pins the three command forms. 300 x 300 dpi on a 1016 x 648 card gives the short "Db", another
// resolution gives "Dbx" with both dpi values, and another card size gives "Dbxs", which adds
// width and height even at 300 x 300.
TEST(DriverBenchPanelCommandHeader, FormsAndLengths) {
    struct Case {
        uint32_t dpiX, dpiY, w, h;
        char letter;
        int levels;
        std::string text;
    } cases[] = {{300, 300, 1016, 648, 'y', 128, "\033Db;y;128;"},
                 {600, 300, 1016, 648, 'y', 256, "\033Dbx;y;256;600;300;"},
                 {600, 300, 1016, 648, 'k', 2, "\033Dbx;k;2;600;300;"},
                 {300, 300, 1000, 648, 'c', 256, "\033Dbxs;c;256;300;300;1000;648;"},
                 {1200, 300, 2488, 648, 'o', 2, "\033Dbxs;o;2;1200;300;2488;648;"}};
    for (const auto& c : cases) {
        MediaDefinition media;
        // The width and height passed in are those at 300 dpi, and "Dbxs" prints them unscaled:
        // the 1200 dpi row still shows 2488.
        ASSERT_TRUE(media.setResolution(c.dpiX, c.dpiY, c.w, c.h));
        EXPECT_EQ(PanelCommandHeader::format(media, c.letter, c.levels), c.text);
        // Two-level panels have their own length function. Either one must match the formatted
        // text exactly, so a change to a command form has to be made in the length as well.
        const size_t length =
            c.levels == 2 ? PanelCommandHeader::monoLength(media) : PanelCommandHeader::colourLength(media, c.levels);
        // Drops the leading escape byte so that the failure message stays printable.
        EXPECT_EQ(length, c.text.size()) << c.text.substr(1);
    }
}

TEST(DriverBenchCR80YMCOutputBuilder, BlankPlanesAreSkippedUnlessAsked) {
    MediaDefinition media;
    GDataOptions options;
    options.setOption(OptQualityMode, kQualityHigh);
    MonoDeviceSupervisor colour(&media, MonoDeviceSupervisor::kColorPanels, nullptr, nullptr, &options);
    ASSERT_TRUE(colour.clear(nullptr, false));
    ColorPixel magenta(0, 200, 0);
    colour.setPixel(3, 4, &magenta);
    auto builder = colour.getOutputBuilder();
    // Ten header bytes, one byte for each dot at 256 levels, and the closing carriage return: 10 +
    // 658368 + 1 = 658379.
    const size_t command = 10 + 1016 * 648 + 1;
    EXPECT_EQ(builder->getTotalSize(), command) << "only magenta";
    std::vector<size_t> sizes;
    // Blank planes are still visited: getCommand() returns a pointer for them, but their size is
    // 0. The second pass is therefore magenta, with a blank plane before and after it.
    do {
        const uint8_t* chunk = builder->getCommand();
        ASSERT_NE(chunk, nullptr);
        sizes.push_back(builder->getCommandSize());
        if (sizes.size() == 2) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk), 10), "\033Db;m;256;");
            // Planes are stored column by column, 648 bytes each, so dot (3, 4) lies at 3 * 648 +
            // 4 = 1948 after the ten header bytes.
            EXPECT_EQ(chunk[10 + 3 * 648 + 4], 200);
            EXPECT_EQ(chunk[command - 1], 0x0D);
        }
    } while (builder->nextPanel());
    EXPECT_EQ(sizes, (std::vector<size_t>{0, command, 0}));
    EXPECT_EQ(builder->getCommand(), nullptr) << "after the last panel";

    // The supervisor holds a pointer to these options, so changing them here affects the builder
    // fetched next.
    options.setOption(OptSendBlankPanel, 1);
    options.setOption(OptQualityMode, kQualityNormal);
    auto blank = colour.getOutputBuilder();
    // Normal quality packs seven bits for each dot: 658368 / 8 * 7 = 576072 bytes, plus 11 for
    // header and end. Blank planes now count too, hence the factor 3.
    EXPECT_EQ(blank->getTotalSize(), 3 * (10 + 1016 * 648 / 8 * 7 + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blank->getCommand()), 10), "\033Db;y;128;");
}

TEST(DriverBenchCR80MonoDbOutputBuilder, BlackCommand) {
    MediaDefinition media;
    MonoDeviceSupervisor black(&media, MonoDeviceSupervisor::kBlackPanel);
    ASSERT_TRUE(black.clear(nullptr, false));
    EXPECT_EQ(black.getOutputBuilder()->getTotalSize(), 0u) << "a blank panel has no section";
    MonochromePixel on(1);
    // The far corner is the first bit of the raster, so the byte right after the eight header
    // bytes must be 0x80.
    black.setPixel(1015, 647, &on);
    auto builder = black.getOutputBuilder();
    // 8 header bytes + 1016 * 648 / 8 = 82296 raster bytes + 1 carriage return.
    ASSERT_EQ(builder->getTotalSize(), 82305u);
    const uint8_t* command = builder->getCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(command), 8), "\033Db;k;2;");
    EXPECT_EQ(command[8], 0x80);
    EXPECT_EQ(command[82304], 0x0D);
    EXPECT_FALSE(builder->nextPanel());
    builder->build(nullptr);
    EXPECT_EQ(builder->getCommand(), nullptr) << "a second build fails the builder";
}

TEST(DriverBenchCR80BmpOutputBuilder, OneBitHeaderAndPalette) {
    MediaDefinition media;
    MonoDeviceSupervisor page(&media, MonoDeviceSupervisor::kMonoPage);
    ASSERT_TRUE(page.clear(nullptr, false));
    auto builder = page.getOutputBuilder();
    const uint8_t* header = builder->getCommand();
    ASSERT_NE(header, nullptr);
    // 14 bytes of file header, 40 of info header and two palette entries of 4 bytes. Byte 10
    // repeats this sum as the offset of the raster, and byte 28 holds the bits per dot.
    ASSERT_EQ(builder->getCommandSize(), 62u);
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(header[10], 62);
    EXPECT_EQ(header[28], 1);
    EXPECT_EQ(header[54] | header[55] | header[56], 0) << "entry 0 black";
    EXPECT_EQ(header[58] & header[59] & header[60], 0xFF) << "entry 1 white";
    // The bitmap comes in two steps, first the header and then the raster.
    ASSERT_TRUE(builder->nextPanel());
    ASSERT_NE(builder->getCommand(), nullptr);
    // 1016 dots take 127 bytes, padded to 128 because bitmap rows end on a multiple of four.
    EXPECT_EQ(builder->getCommandSize(), 128u * 648);
    EXPECT_FALSE(builder->nextPanel());
}

TEST(DriverBenchCR80BmpOutputBuilder, ColourRowsArePaddedForAnyWidth) {
    MediaDefinition media;
    ASSERT_TRUE(media.setResolution(260, 300, 1016, 648)); // 881 dots: 2643 bytes a row
    MonoDeviceSupervisor page(&media, MonoDeviceSupervisor::kColorPage);
    ASSERT_TRUE(page.clear(nullptr, false));
    auto builder = page.getOutputBuilder();
    const uint8_t* header = builder->getCommand();
    ASSERT_NE(header, nullptr);
    // The raster size is stored low byte first: 2644 * 648 = 1713312 arrives as A0 24 1A 00. The
    // last byte is widened before its shift so that it can't reach the sign bit of an int.
    const uint32_t rasterSize = header[34] | header[35] << 8 | header[36] << 16 | uint32_t(header[37]) << 24;
    EXPECT_EQ(rasterSize, 2644u * 648);
    ASSERT_TRUE(builder->nextPanel());
    builder->getCommand();
    EXPECT_EQ(builder->getCommandSize(), 2644u * 648);
}
