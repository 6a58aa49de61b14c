// Encode then decode: the decoded panel bitmaps give back the pages' panels.
#include "TestImages.h"

#include "DriverBenchApp.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace drvtest;

namespace {
// Every test gets its own fixture and so its own folder, which holds the options, the pages, the
// job and the decoded bitmaps and goes away with the fixture.
class DriverBenchRoundTrip : public ::testing::Test {
protected:
    // Encodes the pages with the options and decodes the stream with the pattern "card".
    void run(const std::string& options, const std::vector<std::vector<uint8_t>>& pages) {
        // The options file alternates lines: a key, then its value.
        writeText(folder.file("options.txt"), options);
        std::vector<std::string> args = {"DriverBench",         "-e", "-o", folder.file("options.txt"), "-f",
                                         folder.file("job.prn")};
        // The page files follow the job file on the command line, in the order of the vector. With
        // a duplex job the second page becomes the back.
        for (size_t i = 0; i < pages.size(); ++i) {
            args.push_back(folder.file("page" + std::to_string(i) + ".bmp"));
            writeFile(args.back(), pages[i]);
        }
        std::ostringstream out, err;
        // A failed ASSERT leaves only run(), not the test that called it; the test then goes on to
        // look for the decoded files.
        ASSERT_EQ(driverbench::DriverBenchApp(out, err).run(args), 0) << out.str();
        // The decoder adds the section number, counted from 1, and the panel to the pattern, as in
        // card_1_black.bmp. The "All" bitmap combines the panels of a section.
        ASSERT_EQ(driverbench::DriverBenchApp(out, err).run(
                      {"DriverBench", "-d", "-f", folder.file("card"), folder.file("job.prn")}),
                  0)
            << out.str();
    }
    Bitmap decoded(const std::string& name) {
        Bitmap b;
        // A file that is missing or malformed is recorded as a failure here, and the caller still
        // gets a Bitmap back.
        EXPECT_TRUE(readBmp(folder.file(name), &b)) << name;
        return b;
    }
    TempFolder folder;
};

// Each component follows its own rule, so that swapped components, swapped axes or a shifted row
// change the colours. For example (10, 20) gives 150, 150 and 30.
Rgb colourAt(int x, int y) {
    return Rgb{uint8_t((x * 13 + y) & 0xFF), uint8_t((x + y * 7) & 0xFF), uint8_t((x ^ y) & 0xFF)};
}
// Blocks of 3 x 5 dots plus a diagonal: the unequal sides show swapped axes, and the diagonal puts
// single dots at changing bit positions.
bool patternAt(int x, int y) {
    return (x / 3 + y / 5) % 2 == 0 || x == y;
}
} // namespace

TEST_F(DriverBenchRoundTrip, HighQualityColourComesBackExactly) {
    run("GHighQualityMode\nON\n", {makeBmp24(1016, 648, colourAt)});
    // The page has colour only, so the combined bitmap has to equal the colour bitmap.
    for (const char* name : {"card_1_color.bmp", "card_1_All.bmp"}) {
        const Bitmap b = decoded(name);
        ASSERT_EQ(b.width, 1016);
        ASSERT_EQ(b.height, 648);
        EXPECT_EQ(b.bits, 24);
        for (int y = 0; y < 648; ++y) {
            for (int x = 0; x < 1016; ++x) {
                ASSERT_TRUE(b.at(x, y) == colourAt(x, y)) << name << " " << x << "," << y;
            }
        }
    }
    // A panel that the job does not contain gets no file, and a single page gives a single
    // section.
    EXPECT_FALSE(fileExists(folder.file("card_1_black.bmp")));
    EXPECT_FALSE(fileExists(folder.file("card_1_overlay.bmp")));
    EXPECT_FALSE(fileExists(folder.file("card_2_All.bmp")));
}

TEST_F(DriverBenchRoundTrip, SevenBitColourKeepsTheTopSevenBitsOfTheInk) {
    run("", {makeBmp24(1016, 648, colourAt)});
    const Bitmap b = decoded("card_1_All.bmp");
    // The lowest bit is lost from the ink, 255 - v, not from the colour value. For v = 100 the ink
    // 155 becomes 154 and the colour comes back as 101; v = 101 comes back unchanged.
    auto keep7 = [](uint8_t v) { return uint8_t(255 - ((255 - v) & 0xFE)); };
    for (int y = 0; y < 648; y += 3) {
        for (int x = 0; x < 1016; x += 3) {
            const Rgb c = colourAt(x, y);
            ASSERT_TRUE(b.at(x, y) == (Rgb{keep7(c.r), keep7(c.g), keep7(c.b)})) << x << "," << y;
        }
    }
}

TEST_F(DriverBenchRoundTrip, MonochromePageAt260DpiKeepsEveryDot) {
    // 300 x 260 dpi: panel lines of 562 dots, not a multiple of 8.
    run("Resolution\nDPI300260\nGRibbonType\nRM_KO\n", {makeBmp1(1016, 562, patternAt)});
    const Bitmap black = decoded("card_1_black.bmp");
    ASSERT_EQ(black.width, 1016);
    ASSERT_EQ(black.height, 562);
    EXPECT_EQ(black.bits, 1);
    const Bitmap all = decoded("card_1_All.bmp");
    for (int y = 0; y < 562; ++y) {
        for (int x = 0; x < 1016; ++x) {
            const Rgb expected = patternAt(x, y) ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
            ASSERT_TRUE(black.at(x, y) == expected) << x << "," << y;
            // With no colour panel the combined bitmap shows the black dots on white.
            ASSERT_TRUE(all.at(x, y) == expected) << x << "," << y;
        }
    }
    EXPECT_FALSE(fileExists(folder.file("card_1_color.bmp")));
}

TEST_F(DriverBenchRoundTrip, ColourAt260DpiWritesPaddedRows) {
    // 260 x 300 dpi: 881 dots a row, 2643 bytes, padded to 2644.
    run("Resolution\nDPI260300\nGHighQualityMode\nON\n", {makeBmp24(881, 648, colourAt)});
    const Bitmap b = decoded("card_1_All.bmp");
    ASSERT_EQ(b.width, 881);
    // Each row checked is compared over its full width, since an error in the padding would shift
    // the dots from one row to the next.
    for (int y = 0; y < 648; y += 7) {
        for (int x = 0; x < 881; ++x) {
            ASSERT_TRUE(b.at(x, y) == colourAt(x, y)) << x << "," << y;
        }
    }
}

TEST_F(DriverBenchRoundTrip, DuplexCardBlackFromABitmapAndVarnish) {
    // The encoder opens this file by the path in the options, so it has to exist before run().
    writeFile(folder.file("resin.bmp"), makeBmp1(1016, 648, patternAt));
    // The options take the front's black panel from the bitmap file and give the back a full
    // varnish. The second page is 1-bit, black in its left half, and supplies the back's black
    // panel.
    run("Duplex\nHORIZONTAL\nGDuplexType\nDUPLEX_CM\nIGMonoReaderType\nFILE\nFBlackManagement\nBMPBLACK\n"
        "IFBlackCustom\n" +
            folder.file("resin.bmp") + "\nBOverlayManagement\nFULLVARNISH\nGHighQualityMode\nON\n",
        {makeBmp24(1016, 648, colourAt), makeBmp1(1016, 648, [](int x, int) { return x < 508; })});
    // Section 1 is the front face (colour and the resin image), section 2 the back (black, varnish).
    const Bitmap front = decoded("card_1_color.bmp");
    EXPECT_TRUE(front.at(10, 20) == colourAt(10, 20));
    const Bitmap resin = decoded("card_1_black.bmp");
    for (int y = 0; y < 648; y += 5) {
        for (int x = 0; x < 1016; x += 3) {
            ASSERT_TRUE(resin.at(x, y) == (patternAt(x, y) ? Rgb{0, 0, 0} : Rgb{255, 255, 255})) << x << "," << y;
        }
    }
    const Bitmap all = decoded("card_1_All.bmp");
    EXPECT_TRUE(all.at(0, 0) == (Rgb{0, 0, 0})) << "the resin dot over the colour";
    const Bitmap back = decoded("card_2_black.bmp");
    // The page is black for x < 508, so one dot is taken from each half.
    EXPECT_TRUE(back.at(100, 300) == (Rgb{0, 0, 0}));
    EXPECT_TRUE(back.at(900, 300) == (Rgb{255, 255, 255}));
    const Bitmap varnish = decoded("card_2_overlay.bmp");
    // In the overlay bitmap black marks the varnish. Opposite corners are checked because full
    // varnish reaches both ends of the panel.
    EXPECT_TRUE(varnish.at(0, 0) == (Rgb{0, 0, 0}) && varnish.at(1015, 647) == (Rgb{0, 0, 0}));
    EXPECT_FALSE(fileExists(folder.file("card_2_color.bmp")));
    EXPECT_FALSE(fileExists(folder.file("card_3_All.bmp")));
}

TEST_F(DriverBenchRoundTrip, MalformedStreamStopsTheDecoding) {
    run("", {makeBmp24(1016, 648, colourAt)});
    std::vector<uint8_t> stream = readFile(folder.file("job.prn"));
    stream.resize(stream.size() / 2); // a panel cut in the middle
    writeFile(folder.file("cut.prn"), stream);
    std::ostringstream out, err;
    // A cut job makes the program return 2, and the unfinished section leaves no combined bitmap.
    EXPECT_EQ(driverbench::DriverBenchApp(out, err).run(
                  {"DriverBench", "-d", "-f", folder.file("cut"), folder.file("cut.prn")}),
              2);
    EXPECT_FALSE(fileExists(folder.file("cut_1_All.bmp")));
}
