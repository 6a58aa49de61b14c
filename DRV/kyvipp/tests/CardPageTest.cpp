// A collected page as the engine takes it: a 24-bit bottom-up BMP that the platform's reader gives back pixel
// for pixel, fitted to the card in its own orientation, turned, and reduced to black and white dots.
#include "CardMedia.h"
#include "CardPage.h"

#include "platform/GdiBitmapFile.h"

#include <gtest/gtest.h>

using namespace kyvipp;

namespace {

void Fill(CardPage& page, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = page.Row(y) + x * 3;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

uint32_t Rgb(const CardPage& page, int x, int y) {
    const uint8_t* p = page.Row(y) + x * 3;
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

} // namespace

TEST(CardPageTest, BmpReadsBackTopRowFirstWithPaddedRows) {
    CardPage page(5, 3); // 15 bytes a row: padded to 16
    Fill(page, 0, 0, 5, 1, 255, 0, 0);
    Fill(page, 4, 2, 5, 3, 0, 0, 255);
    const std::vector<uint8_t> bmp = page.ToBmp();
    ASSERT_EQ(bmp.size(), 14u + 40u + 16u * 3u);
    EXPECT_EQ(bmp[28], 24); // bits per pixel
    platform::GdiImage image;
    std::string reason;
    ASSERT_TRUE(platform::DecodeBmp(bmp, &image, &reason)) << reason;
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    EXPECT_EQ(image.PixelAt(0, 0), 0xFF0000u);
    EXPECT_EQ(image.PixelAt(4, 2), 0x0000FFu);
    EXPECT_EQ(image.PixelAt(2, 1), 0xFFFFFFu);
}

TEST(CardPageTest, PagesAreFittedToTheCardInTheirOwnOrientation) {
    const CardSize& cr80 = CardSizes().front();
    struct Case {
        int width, height, fittedWidth, fittedHeight;
    } cases[] = {{1016, 648, 1016, 648}, {1275, 1650, 648, 1016}, {2550, 1650, 1016, 648}, {100, 60, 1016, 648}};
    for (const Case& c : cases) {
        CardPage page(c.width, c.height);
        Fill(page, 0, 0, c.width / 2, c.height, 0, 0, 0); // left half black
        const CardPage fitted = page.FittedTo(cr80);
        ASSERT_EQ(fitted.Width(), c.fittedWidth) << c.width << "x" << c.height;
        ASSERT_EQ(fitted.Height(), c.fittedHeight);
        EXPECT_EQ(Rgb(fitted, 2, fitted.Height() / 2), 0x000000u);
        EXPECT_EQ(Rgb(fitted, fitted.Width() - 3, fitted.Height() / 2), 0xFFFFFFu);
    }
}

TEST(CardPageTest, TurnedSwapsCornersAndBlackAndWhiteKeepsTheGreyLevel) {
    CardPage page(4, 2);
    Fill(page, 0, 0, 1, 1, 10, 20, 30);
    EXPECT_EQ(Rgb(page.Turned(), 3, 1), 0x0A141Eu);

    CardPage grey(200, 100);
    Fill(grey, 0, 0, 200, 100, 64, 64, 64); // a quarter of full brightness
    const CardPage dots = grey.BlackAndWhite();
    long white = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint32_t v = Rgb(dots, x, y);
            ASSERT_TRUE(v == 0 || v == 0xFFFFFF) << std::hex << v;
            white += v != 0;
        }
    }
    EXPECT_NEAR(white / 20000.0, 64 / 255.0, 0.01);
}
