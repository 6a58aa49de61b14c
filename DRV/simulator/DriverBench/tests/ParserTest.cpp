// The job-stream parser and the bitmap parser.
#include "TestImages.h"

#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "parser/CR80BmpParser.h"
#include "parser/CR80DBParser.h"
#include "store/GDMemoryManager.h"

#include <gtest/gtest.h>

using namespace kyvgdi;

namespace {
// The bytes go into an unnamed temporary file, rewound so that the parser reads from the first
// byte. The caller closes it with fclose(), which also deletes it.
FILE* stream(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}
// Builds one section: the escape byte, the header, length copies of fill, then the end byte. The
// fill is not zero, so that stored data can be told from a cleared store.
std::string panel(const std::string& header, size_t length, char fill = '\x01', char end = '\r') {
    return "\033" + header + std::string(length, fill) + end;
}
} // namespace

TEST(DriverBenchCR80DBParser, SectionsResolutionsAndErrors) {
    // Each case gives a stream and what one parseStream() call must leave behind. Leading "xx" is
    // skipped up to the escape byte, and 600 dpi doubles the width to 2032. A level count of 64 or
    // a width of 3000 is a syntax error that leaves the width at 1016. At 128 levels 8 dots take 7
    // bytes, so 1016 * 648 dots need 576072 bytes.
    struct Case {
        std::string bytes;
        bool result;
        int state;
        uint32_t width;
        // Whether the colour store has a size afterwards. With a full-length panel that ends in
        // 'X' it does, although the parse fails; with only 1000 bytes it stays empty.
        bool colour;
    } cases[] = {
        {"xx" + panel("Dbx;y;256;600;300;", 2032 * 648) + "\033Se\r", true, 0, 2032, true},
        {panel("Db;k;2;", 82296) + "tail", false, CR80DBParser::kEndOfFile, 1016, false},
        {panel("Db;y;64;", 10), false, CR80DBParser::kSyntaxError, 1016, false},
        {panel("Db;y;256;", 1016 * 648, '\x01', 'X'), false, CR80DBParser::kReadError, 1016, true},
        {panel("Db;y;256;", 1000), false, CR80DBParser::kReadError, 1016, false},
        {panel("Dbxs;y;256;300;300;3000;648;", 10), false, CR80DBParser::kSyntaxError, 1016, false},
        {panel("Db;c;128;", 1016 * 648 / 8 * 7) + "\033Sv\r", true, 0, 1016, true},
    };
    for (const auto& c : cases) {
        GDMemoryManager colour, black, overlay;
        GDataOptions options;
        MediaDefinition media;
        CR80DBParser parser(&colour, &black, &overlay);
        FILE* f = stream(c.bytes);
        EXPECT_EQ(parser.parseStream(f, &options, &media), c.result) << c.bytes.substr(1, 20);
        EXPECT_EQ(parser.state(), c.state) << c.bytes.substr(1, 20);
        EXPECT_EQ(media.width, c.width) << c.bytes.substr(1, 20);
        EXPECT_EQ(colour.getSize() != 0, c.colour) << c.bytes.substr(1, 20);
        std::fclose(f);
    }
    // Levels 128 mark the section as 7-bit.
    GDMemoryManager colour;
    GDataOptions options;
    MediaDefinition media;
    CR80DBParser parser(&colour, nullptr, nullptr);
    // The black panel has no store here, as the parser got a null pointer for it, and must still
    // be read past to reach the end command. That command is accepted here without its escape byte
    // and carriage return.
    FILE* f = stream(panel("Db;m;128;", 1016 * 648 / 8 * 7) + panel("Db;k;2;", 82296) + "Se");
    EXPECT_TRUE(parser.parseStream(f, &options, &media));
    EXPECT_EQ(options.getOption(OptInputQualityMode), kQualityNormal);
    EXPECT_TRUE(parser.hasData()) << "skipped black data counts too";
    // The planes follow each other at one byte a dot, so the second plane starts at offset 1016 *
    // 648, even though no yellow panel was sent.
    EXPECT_EQ(colour.getByte(1016 * 648), 1) << "magenta plane";
    // The second call on the same file finds nothing more. A caller that loops over sections
    // therefore has to ask hasFailed() to tell the end from an error.
    EXPECT_FALSE(parser.parseStream(f, &options, &media));
    EXPECT_FALSE(parser.hasFailed()) << "the end of the file is no failure";
    std::fclose(f);
}

TEST(DriverBenchCR80BmpParser, OrientationResizeAndStrictPageSetup) {
    MediaDefinition media;
    drvtest::TempFolder folder;
    // A portrait 1-bit page is taken turned, without resizing.
    drvtest::writeFile(folder.file("portrait.bmp"), drvtest::makeBmp1(648, 1016, [](int, int) { return false; }));
    GDMemoryManager memory;
    CR80BmpParser portrait(&memory, true);
    ASSERT_TRUE(portrait.parseFile(folder.file("portrait.bmp"), nullptr, &media));
    EXPECT_EQ(portrait.getOrientation(), 2u);
    EXPECT_EQ(portrait.getWidth(), 1016u);
    // 1016 * 648 / 8 = 82296, so with true as the constructor's second argument the rows carry no
    // padding bytes.
    EXPECT_EQ(memory.getSize(), 82296u);
    // Another size is resized to the card.
    drvtest::writeFile(folder.file("small.bmp"), drvtest::makeBmp1(1000, 640, [](int, int) { return true; }));
    CR80BmpParser small(&memory, true);
    ASSERT_TRUE(small.parseFile(folder.file("small.bmp"), nullptr, &media));
    EXPECT_EQ(small.getOrientation(), 0u);
    EXPECT_EQ(small.getHeight(), 648u);
    EXPECT_EQ(memory.getByte(0), 0x00) << "all black";
    // With strict page setup another size is refused.
    GDataOptions strict;
    // 1000 dots take 3000 bytes, already a multiple of 4, so the buffer holds exactly 3000 * 640
    // bytes and its size cannot be the reason for the first refusal.
    std::vector<uint8_t> bits(((1000 * 3 + 3) & ~3) * 640, 0);
    CR80BmpParser refused(&memory, true);
    // Options that nobody has set already count as strict, whereas the null options passed above
    // allowed the resize.
    EXPECT_FALSE(refused.parse(bits.data(), bits.size(), 1000, 640, true, &strict, &media));
    strict.setOption(OptStrictPageSetup, kStrictPageSetupOff);
    EXPECT_TRUE(refused.parse(bits.data(), bits.size(), 1000, 640, true, &strict, &media));
    EXPECT_FALSE(refused.parse(bits.data(), 100, 1000, 640, true, &strict, &media)) << "buffer too small";
    // An 8-bit palette bitmap is refused.
    drvtest::writeFile(folder.file("palette.bmp"), drvtest::makeBmpHeader(1016, 648, 8, 0, 1016 * 648));
    CR80BmpParser eightBit(&memory, true);
    EXPECT_FALSE(eightBit.parseFile(folder.file("palette.bmp"), nullptr, &media));
    EXPECT_EQ(eightBit.state(), CR80BmpParser::kBadData);
}

TEST(DriverBenchCR80BmpParser, UnpaddedReaderRastersAreInCardShape) {
    // The outside 1-bit image of a portrait file comes out as card rows (W x H, bottom row first).
    MediaDefinition media;
    drvtest::TempFolder folder;
    drvtest::writeFile(folder.file("portrait.bmp"),
                       drvtest::makeBmp1(648, 1016, [](int x, int y) { return x == 0 && y == 0; }));
    GDMemoryManager memory;
    CR80BmpParser parser(&memory, false);
    ASSERT_TRUE(parser.parseFile(folder.file("portrait.bmp"), nullptr, &media));
    EXPECT_EQ(parser.getOrientation(), 0u);
    // With false the rows are padded to 4 bytes: 1016 dots fill 127 bytes and the row takes 128.
    ASSERT_EQ(memory.getSize(), 128u * 648);
    // Portrait (0, 0), its top left, is card dot (0, 647): the bottom card row (stored first), column 0.
    size_t black = 0;
    for (size_t i = 0; i < memory.getSize(); ++i) {
        for (int b = 0; b < 8; ++b) {
            // A clear bit is black. Byte 127 of each row is padding, its bits start at 1016, and
            // the comparison keeps them out of the count.
            black += (i % 128) * 8 + b < 1016 && ((memory.getByte(i) >> (7 - b)) & 1) == 0;
        }
    }
    EXPECT_EQ(black, 1u);
    EXPECT_EQ(memory.getByte(0) & 0x80, 0);
}
