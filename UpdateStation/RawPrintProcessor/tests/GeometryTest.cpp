/*
 * Checks the geometry, buffer and raster code against results worked out by hand or by a simple
 * reference loop. The tests do not depend on each other; those that look for warnings first set up
 * a ProcessorRoot with tracing on. Resized rasters and area blocks arrive in Allocator buffers,
 * which the test has to release after copying or comparing them.
 */
#include "ProcessorTestSupport.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/InternalBufferAggregator.h"
#include "kyvprn/processor/raw/graphic/MediaDefinition.h"
#include "kyvprn/processor/raw/graphic/Resizer.h"
#include "kyvprn/processor/raw/graphic/rectangle/StdLGRectManager.h"
#include "kyvprn/processor/raw/lunetra/LunCommand.h"
#include "kyvprn/processor/raw/lunetra/NoTransferArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace kyvprn::processor::raw;
using graphic::MediaDefinition;
using graphic::Resizer;
using graphic::rectangle::GRect;
using graphic::rectangle::StdLGRect;
using graphic::rectangle::StdLGRectManager;

namespace {

std::string bytesOf(const AggregatorNode* node) {
    return std::string(reinterpret_cast<const char*>(node->data), node->length);
}

TEST(RawMediaDefinition, DotsAndPanelSizesOfBothFamilies) {
    struct Case {
        // The card size is given in dots at 300 dpi and scaled by dpi / 300 on each axis: 1024 at
        // 600 dpi gives 2048, and 1016 x 260 / 300 = 880.53 gives 881.
        uint32_t dpiX, dpiY, crW, crH, width, height, colour, mono;
    } cases[] = {{600, 600, 1024, 650, 2048, 1300, 7987200, 332800},
                 {300, 300, 1016, 648, 1016, 648, 1975104, 82296},
                 {600, 300, 1016, 648, 2032, 648, 3950208, 164592},
                 {260, 300, 1016, 648, 881, 648, 1712664, 71361}}; // 264160 / 300 rounds up
    for (const auto& c : cases) {
        MediaDefinition media;
        media.setResolution(c.dpiX, c.dpiY, c.crW, c.crH);
        EXPECT_EQ(media.width, c.width);
        EXPECT_EQ(media.height, c.height);
        EXPECT_EQ(media.pixelCount, c.width * c.height);
        // Colour takes three bytes a dot and mono one bit, with no padding of rows: 881 x 648 =
        // 570888 dots give 1712664 and 71361 bytes, although 881 is not a multiple of 8.
        EXPECT_EQ(media.colourSize, c.colour);
        EXPECT_EQ(media.monoSize, c.mono);
        EXPECT_EQ(media.crWidth, c.crW);
    }
    EXPECT_EQ(graphic::familyMedia(1).width, 2048u);
    EXPECT_EQ(graphic::familyMedia(0).height, 648u);
}

TEST(RawStdLGRect, BandRectanglesExtendTheBandAbove) {
    rawtest::ProcessorRoot root(1);
    StdLGRect front;
    // Face 0 goes to the first list and face 1 to the second, which is null here for the refusal
    // at the end.
    StdLGRectManager manager(&front, nullptr);
    ASSERT_TRUE(manager.Add(std::make_unique<GRect>(10, 0, 200, 40, 0, 2), 0));
    // Band 3, same left and right, its top (40) not below the bottom above: extends it.
    ASSERT_TRUE(manager.Add(std::make_unique<GRect>(10, 40, 200, 80, 0, 3), 0));
    ASSERT_EQ(front.size(), 1u);
    EXPECT_EQ(front.at(0)->bottom, 80);
    // The merged rectangle takes over the newer band's number as well as its bottom: 0 to 40 and
    // 40 to 80 become 0 to 80 in band 3.
    EXPECT_EQ(front.at(0)->band, 3);
    // The same rectangle outside any band, or one starting below the bottom, is a new one.
    ASSERT_TRUE(manager.Add(std::make_unique<GRect>(10, 40, 200, 80, 0, -1), 0));
    ASSERT_TRUE(manager.Add(std::make_unique<GRect>(10, 81, 200, 120, 0, 4), 0));
    EXPECT_EQ(front.size(), 3u);
    // Negative coordinates are stored as 0; a face without a list refuses.
    ASSERT_TRUE(manager.Add(std::make_unique<GRect>(-5, -1, 3, 4, 2, -1), 0));
    EXPECT_EQ(front.at(3)->left, 0);
    EXPECT_EQ(front.at(3)->top, 0);
    EXPECT_FALSE(manager.Add(std::make_unique<GRect>(1, 1, 2, 2, 0, -1), 1));
    EXPECT_TRUE(root.logged("[RAWPROCESSOR] [StdLGRectManager::Add] [WARNING - NULL list]"));
    EXPECT_TRUE(root.logged("[RAWPROCESSOR] [StdLGRect::Add] [Update Rect in StdLGRect"));
}

TEST(RawAggregator, DescendingOrderNewestFirstAmongEquals) {
    // The same three orders arrive in different sequences, and the list must come out the same
    // each time.
    const std::vector<std::vector<int>> sequences = {{8000, 8001, 7999}, {7999, 8000, 8001}, {8001, 7999, 8000}};
    for (const auto& sequence : sequences) {
        InternalBufferAggregator list;
        for (int order : sequence) {
            const std::string text = std::to_string(order);
            ASSERT_TRUE(list.add(reinterpret_cast<const uint8_t*>(text.data()), 4, order, 1, false));
        }
        // Equal to an order already in the list, so it must land directly in front of the older
        // 8000 entry.
        ASSERT_TRUE(list.add(reinterpret_cast<const uint8_t*>("second"), 6, 8000, 0, false));
        std::vector<std::string> seen;
        for (const AggregatorNode* n = list.head(); n != nullptr; n = n->next) {
            seen.push_back(bytesOf(n));
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"8001", "second", "8000", "7999"}));
        // Three entries of 4 bytes and one of 6.
        EXPECT_EQ(list.total(), 18u);
    }
    InternalBufferAggregator escaped;
    ASSERT_TRUE(escaped.add(reinterpret_cast<const uint8_t*>("abcde"), 5, 0, 0, true));
    EXPECT_EQ(bytesOf(escaped.head()), std::string("\x1b"
                                                   "abcde\r"));
    // The total includes the framing: 5 data bytes plus the leading ESC and the closing CR.
    EXPECT_EQ(escaped.total(), 7u);
    // Orders count as 16 bits.
    ASSERT_TRUE(escaped.add(reinterpret_cast<const uint8_t*>("z"), 1, 65536 + 3, 0, false));
    // 65539 is cut to 3, which still sorts ahead of the existing entry of order 0 and makes it the
    // head.
    EXPECT_EQ(escaped.head()->order, 3);
}

TEST(RawResizer, NearestNeighbourAndRefusals) {
    // 2 x 2 1-bit picture: top row 10, bottom row 01 (rows of 4 bytes).
    const uint8_t picture[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    uint8_t* out = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(Resizer::resize(Resizer::kMethodNearest, picture, 2, 2, false, &out, 4, 4, &size));
    ASSERT_EQ(size, 16u);
    // Each source pixel becomes a 2 x 2 block: row 10 turns into 1100 (0xC0) twice, row 01 into
    // 0011 (0x30) twice. Four rows of 4 bytes make the 16.
    const uint8_t expected[16] = {0xC0, 0, 0, 0, 0xC0, 0, 0, 0, 0x30, 0, 0, 0, 0x30, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(expected, expected + 16));
    Allocator::dealloc(out);
    // Cleared because the release leaves the old address in the variable; the null check after the
    // refusals shows that none of them stored a buffer.
    out = nullptr;
    // Refused in turn: a target width of 0, the Windows method on a 1-bit picture, an unknown
    // method number and a null source.
    EXPECT_FALSE(Resizer::resize(Resizer::kMethodNearest, picture, 2, 2, false, &out, 0, 4, &size));
    EXPECT_FALSE(Resizer::resize(Resizer::kMethodWindows, picture, 2, 2, false, &out, 4, 4, &size));
    EXPECT_FALSE(Resizer::resize(7, picture, 2, 2, true, &out, 4, 4, &size));
    EXPECT_FALSE(Resizer::resize(Resizer::kMethodNearest, nullptr, 2, 2, true, &out, 4, 4, &size));
    EXPECT_EQ(out, nullptr);

    // 24-bit 1 x 1 to 3 x 2: every pixel the same, each row padded with zeros to 12 bytes.
    const uint8_t dot[4] = {1, 2, 3, 0};
    ASSERT_TRUE(Resizer::resize(Resizer::kMethodNearest, dot, 1, 1, true, &out, 3, 2, &size));
    ASSERT_EQ(size, 24u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0}));
    Allocator::dealloc(out);
}

TEST(RawResizer, NearestNeighbourSamplesAsPixelByPixel) {
    // Source column floor((srcW / dstW) x j) and row floor((srcH / dstH) x i) in double precision, worked out for
    // each pixel; padding stays 0.
    struct Case {
        uint32_t sw, sh, tw, th;
    } cases[] = {{1016, 648, 2048, 1300}, {2048, 1300, 1016, 648}, {9, 3, 17, 5},      {1000, 4, 999, 4},
                 {1, 1, 13, 1},           {1016, 648, 2032, 1296}, {1017, 5, 1017, 3}, {13, 3, 26, 2}};
    for (const Case& c : cases) {
        for (const bool colour : {false, true}) {
            auto strideOf = [&](uint32_t width) -> uint64_t {
                // Rows are padded to a multiple of 4 bytes: 1017 colour pixels take 3051 bytes and
                // a stride of 3052, while 17 mono pixels take 3 bytes and a stride of 4.
                return colour ? (width * 3 + 3) & ~3u : ((width + 31) >> 3) & ~3u;
            };
            std::vector<uint8_t> source(strideOf(c.sw) * c.sh), expected(strideOf(c.tw) * c.th, 0);
            for (size_t i = 0; i < source.size(); ++i) {
                // The pattern also fills the padding of the source rows, so a resizer that copied
                // padding along would differ from the expected zeros.
                source[i] = static_cast<uint8_t>(i * 151 + i / 7);
            }
            // The ratio is divided out first and then multiplied, as the expected samples depend
            // on it: rounding can leave a product just under a whole number, one column or row
            // before the one integer arithmetic would pick.
            const double rowRatio = double(c.sh) / double(c.th), columnRatio = double(c.sw) / double(c.tw);
            for (uint32_t i = 0; i < c.th; ++i) {
                const uint8_t* srow = source.data() + static_cast<uint64_t>(i * rowRatio) * strideOf(c.sw);
                uint8_t* trow = expected.data() + i * strideOf(c.tw);
                for (uint32_t j = 0; j < c.tw; ++j) {
                    const uint64_t sc = static_cast<uint64_t>(j * columnRatio);
                    if (colour) {
                        std::copy(srow + sc * 3, srow + sc * 3 + 3, trow + j * 3);
                    } else if (srow[sc / 8] & (0x80 >> (sc % 8))) {
                        // The leftmost pixel is the highest bit of its byte. Clear pixels need no
                        // write because the expected raster starts as zeros.
                        trow[j / 8] |= 0x80 >> (j % 8);
                    }
                }
            }
            // The heap does not fill the resizer's block: a block given back with other bytes in it may serve it.
            void* used = Allocator::alloc(expected.size());
            ASSERT_NE(used, nullptr);
            // A non-zero pattern in a block of the same size makes bytes the resizer leaves
            // unwritten, such as row padding, show up in the comparison if the heap hands that
            // block out again.
            std::memset(used, 0xA5, expected.size());
            Allocator::dealloc(used);
            uint8_t* out = nullptr;
            uint32_t size = 0;
            ASSERT_TRUE(
                Resizer::resize(Resizer::kMethodNearest, source.data(), c.sw, c.sh, colour, &out, c.tw, c.th, &size));
            ASSERT_EQ(size, expected.size());
            EXPECT_TRUE(std::vector<uint8_t>(out, out + size) == expected)
                << (colour ? "24-bit " : "1-bit ") << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
            Allocator::dealloc(out);
        }
    }
}

TEST(RawResizer, HalftoneStretchOfColourRasters) {
    rawtest::ProcessorRoot root(-1);
    // A uniform 4 x 4 picture stays uniform through the halftone stretch.
    std::vector<uint8_t> picture(4 * 12);
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 4; ++x) {
            picture[row * 12 + x * 3] = 10;
            picture[row * 12 + x * 3 + 1] = 120;
            picture[row * 12 + x * 3 + 2] = 250;
        }
    }
    uint8_t* out = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(Resizer::resize(Resizer::kMethodWindows, picture.data(), 4, 4, true, &out, 2, 2, &size));
    ASSERT_EQ(size, 16u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{10, 120, 250, 10, 120, 250}));
    Allocator::dealloc(out);
    EXPECT_FALSE(Resizer::resizeWin(nullptr, 4, 4, &out, 2, 2, &size));
}

// Returns the block for a text as a string, copied before the buffer is released. Without areas
// the pointer is null and the length 0, which gives an empty string.
std::string blockOf(const char* text) {
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    lunetra::LunCommand::getNoTransferAreaCommand(&bytes, &length, text);
    std::string block(reinterpret_cast<const char*>(bytes), length);
    Allocator::dealloc(bytes);
    return block;
}

// Builds the expected block around a body running from ESC to '.'. The length byte leaves out the
// final LF: a body of ESC and "P1,0,0,3,3." counts 12. Only one byte of the length is filled, so a
// body may have at most 255 bytes.
std::string areaBlock(const std::string& body) {
    // The explicit 5 keeps the three zero bytes; without it the string would end after 'P'.
    std::string block("\x1cP\0\0\0", 5);
    block += static_cast<char>(body.size());
    return block + body + "\n";
}

TEST(RawNoTransferArea, BlocksOfAreaTexts) {
    rawtest::ProcessorRoot root(1);
    // Areas come out in reading order, last in the text first, and with right and bottom turned
    // into sizes: 10x10x20x20 becomes 10,10,10,10.
    EXPECT_EQ(blockOf("0x0x100x50;10x10x20x20"), areaBlock("\x1bP2,10,10,10,10,0,0,100,50."));
    // An empty text is one invalid area 0,0,0,0: no block.
    EXPECT_EQ(blockOf(""), "");
    EXPECT_TRUE(root.logged("[NoTransferArea::addArea] [WARNING - Invalid no-transfer area: 0,0,0,0]"));
    EXPECT_EQ(blockOf(nullptr), "");
    // Seven valid areas: the last five read (the first two in the text) overwrite records 0 and 1.
    EXPECT_EQ(blockOf("1x1x2x2;2x2x4x4;3x3x6x6;4x4x8x8;5x5x10x10;6x6x12x12;7x7x14x14"),
              areaBlock("\x1bP5,2,2,2,2,1,1,1,1,5,5,5,5,4,4,4,4,3,3,3,3."));
    // A parenthesised suffix is ignored; the invalid area is skipped, reported bottom first.
    EXPECT_EQ(blockOf("5x6x1x9(3);0x0x10x10"), areaBlock("\x1bP1,0,0,10,10."));
    // The area is invalid because its left, 5, is not below its right, 1.
    EXPECT_TRUE(root.logged("Invalid no-transfer area: 9,1,6,5"));
    // A bad character or a fifth number ends the parsing; the areas after it in the text stay.
    EXPECT_EQ(blockOf("1x1x2x2;q;0x0x3x3"), areaBlock("\x1bP1,0,0,3,3."));
    EXPECT_TRUE(root.logged("[NoTransferArea::parse] [WARNING - Parsing error (1x1x2x2;q;0x0x3x3)]"));
    // The fifth number turns up before the area 0x0x3x3 has been kept, so that one is lost too and
    // no block results.
    EXPECT_EQ(blockOf("1x1x2x2;9x0x0x3x3"), "");
    EXPECT_EQ(blockOf("1x1x2x2;1x0x0x3x3"), "");
}

} // namespace
