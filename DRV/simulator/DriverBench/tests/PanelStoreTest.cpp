// Panel stores, pixels, supervisors and the magnetic block.
#include "infra/MediaDefinition.h"
#include "magnetic/MagCommandParserManager.h"
#include "store/ColorPixel.h"
#include "store/CR80MonoDataManager.h"
#include "store/CR80YMCManager.h"
#include "store/GDMemoryManager.h"
#include "supervisor/MonoDeviceSupervisor.h"
#include "store/MonochromePixel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kyvgdi;

// The store is turned against the card: a line runs along the card's height, so the width is 648
// and there are 1016 lines of 81 bytes, 82296 in total.
TEST(DriverBenchCR80MonoDataManager, BlackPanelLayout) {
    MediaDefinition media;
    GDMemoryManager memory;
    CR80MonoDataManager store(&memory, &media, 1);
    ASSERT_TRUE(store.clear(nullptr, false));
    EXPECT_EQ(memory.getSize(), 82296u);
    EXPECT_EQ(store.getWidth(), 648u);
    MonochromePixel on(1);
    store.setPixel(0, 0, &on);
    // 1015 * 81 + 80 = 82295 is the last byte. Both axes run backwards in this store, which is why
    // the opposite corner ends up in byte 0.
    EXPECT_EQ(memory.getByte(1015 * 81 + 80), 0x01) << "dot (0, 0) is the last bit";
    store.setPixel(1015, 647, &on);
    EXPECT_EQ(memory.getByte(0), 0x80) << "dot (1015, 647) is the first bit";
    store.setPixel(-1, 0, &on);
    store.setPixel(1016, 0, &on);
    size_t set = 0;
    // Counts bytes that aren't zero. The two valid dots lie in different bytes, so a third one
    // would reveal a write from outside the range.
    for (size_t i = 0; i < memory.getSize(); ++i) {
        set += memory.getByte(i) != 0;
    }
    EXPECT_EQ(set, 2u) << "writes outside the store are ignored";
}

TEST(DriverBenchCR80MonoDataManager, LinesNotAMultipleOfEightKeepTheirNeighbours) {
    // 300 x 260 dpi: 562 dots a panel line, so a line ends inside a byte it shares with the next line.
    MediaDefinition media;
    ASSERT_TRUE(media.setResolution(300, 260, 1016, 648));
    ASSERT_EQ(media.height % 8, 2u);
    GDMemoryManager memory;
    CR80MonoDataManager store(&memory, &media, 1);
    ASSERT_TRUE(store.clear(nullptr, false));
    // An irregular pattern makes neighbouring dots and lines differ. The full store is written
    // before anything is read back, so a line that damages the byte it shares with the next one
    // shows up.
    const auto pattern = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; };
    for (int x = 0; x < int(media.width); ++x) {
        for (int y = 0; y < int(media.height); ++y) {
            // Zeros are written as well as ones, so clearing a bit must also leave the others in
            // its byte alone.
            MonochromePixel p(pattern(x, y) ? 1 : 0);
            store.setPixel(x, y, &p);
        }
    }
    MonochromePixel read;
    for (int x = 0; x < int(media.width); ++x) {
        for (int y = 0; y < int(media.height); ++y) {
            store.getPixel(x, y, &read);
            ASSERT_EQ(read.isBlack(), pattern(x, y)) << x << "," << y;
        }
    }
}

TEST(DriverBenchCR80MonoDataManager, InvertedPageStore) {
    MediaDefinition media;
    GDMemoryManager memory;
    // In this store a set bit is white, so clearing fills it with 0xFF and drawing black removes a
    // bit. A row takes 1016 / 8 = 127 bytes without padding.
    CR80MonoDataManager page(&memory, &media, 5);
    ASSERT_TRUE(page.clear(nullptr, false));
    EXPECT_EQ(memory.getByte(0), 0xFF) << "white background";
    MonochromePixel black(1);
    page.setPixel(0, 0, &black);
    // Orientation 0: (0, 0) is on the top row, stored last (bottom row first); its bit is cleared.
    EXPECT_EQ(memory.getByte(647 * 127), 0x7F);
    MonochromePixel read;
    page.getPixel(0, 0, &read);
    EXPECT_TRUE(read.isBlack());
    page.getPixel(5000, 0, &read);
    EXPECT_TRUE(read.isBlack()) << "outside reads as a 0 bit, which an inverted store reports on";
}

TEST(DriverBenchCR80YMCManager, ColumnMajorPlanes) {
    MediaDefinition media;
    GDMemoryManager memory;
    CR80YMCManager store(&memory, &media);
    ASSERT_TRUE(store.clear(nullptr, false));
    // Different component values show which plane a byte came from. A dot lies at x * 648 + y
    // within its plane, and each plane takes 1016 * 648 bytes.
    ColorPixel p(10, 20, 30);
    store.setPixel(0, 1, &p);
    store.setPixel(1, 0, &p);
    // Unchecked, this x would give offset 1016 * 648, the first byte of the second plane.
    store.setPixel(1016, 0, &p); // x = W: ignored
    EXPECT_EQ(memory.getByte(1), 10);
    EXPECT_EQ(memory.getByte(648), 10);
    EXPECT_EQ(memory.getByte(1016 * 648 + 1), 20);
    EXPECT_EQ(memory.getByte(2 * 1016 * 648 + 648), 30);
}

TEST(DriverBenchColorPixel, LevelsAndBitmapStore) {
    MediaDefinition media;
    MonoDeviceSupervisor page(&media, MonoDeviceSupervisor::kColorPage);
    ASSERT_TRUE(page.clear(nullptr, false)); // white
    IPixel* white = page.pixelAt(3, 3);
    EXPECT_EQ(white->component0(), 0);
    // A pixel is black when its three components add up to at least three times the level. White
    // adds up to 0, so it fails at level 1 (0 < 3) and passes at level 0. The level is read at
    // each call, as the same pixel changes its answer.
    IPixel::setBlackLevel(1);
    EXPECT_FALSE(white->isBlack());
    IPixel::setBlackLevel(0);
    EXPECT_TRUE(white->isBlack());
    IPixel::setBlackLevel(253);
    EXPECT_TRUE(ColorPixel(255, 255, 250).isBlack()) << "760 >= 759";
    EXPECT_FALSE(ColorPixel(255, 254, 249).isBlack()) << "758 < 759";
    // Levels above 255 are cut to 255.
    IPixel::setBlackLevel(400);
    EXPECT_EQ(IPixel::blackLevel(), 255);
    // The level is static and shared by the pixels of the whole process, so it goes back to 253
    // for the tests that follow.
    IPixel::setBlackLevel(253);
}

TEST(DriverBenchMonoDeviceSupervisor, CloneOwnsACopy) {
    MediaDefinition media;
    MonoDeviceSupervisor black(&media, MonoDeviceSupervisor::kBlackPanel);
    ASSERT_TRUE(black.clear(nullptr, false));
    MonochromePixel on(1);
    black.setPixel(5, 6, &on);
    auto copy = black.clone();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->pixelAt(5, 6)->isBlack());
    MonochromePixel off(0);
    // Changing the original after cloning proves that the copy has its own store; a shared one
    // would lose the dot here too.
    black.setPixel(5, 6, &off);
    EXPECT_TRUE(copy->pixelAt(5, 6)->isBlack());
}

TEST(DriverBenchMagCommandParserManager, BlockOfOneTrack) {
    MagCommandParserManager manager;
    EXPECT_EQ(manager.getMagBufferSize(), 0u);
    ASSERT_TRUE(manager.command()->setTrack(2, "0123456789"));
    // 11 bytes for the first sync command, 13 for the opening tag, 11 for the second sync command,
    // 16 for the track command and 6 for the closing tag. Size=27 counts only what lies between
    // the tags, 11 + 16.
    ASSERT_EQ(manager.getMagBufferSize(), 57u);
    std::vector<uint8_t> block(57);
    // The caller provides the buffer and must ask for the size first, because fetching the block
    // empties the command and the size then reads 0.
    ASSERT_TRUE(manager.getMagBuffer(block.data()));
    EXPECT_EQ(std::string(block.begin(), block.end()),
              "\033Psync;7;1\r<MAG Size=27>\033Psync;7;0\r\033Dm;0;123456789\r</MAG>");
    EXPECT_EQ(manager.getMagBufferSize(), 0u) << "the command is emptied";
    EXPECT_FALSE(manager.getMagBuffer(nullptr));
}
