/*
 * Checks how card pictures enter the processor: bitmaps parsed from files, panels served by slot
 * from files or bundles, and the memory manager that holds the pixels. A Python script fills one
 * temporary folder with bitmaps and expected panels before the first RawInput test, and the tests
 * compare what the parser and readers return with those files byte for byte. parseBitmap runs one
 * complete parse and hands back a copy of the outcome, while bundleBlock lays out a bundle in
 * memory. Three of the tests end by checking that the allocator has no live blocks left.
 */
#include "TestPaths.h"
#include "ProcessorTestSupport.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/IGDataOptions.h"
#include "kyvprn/processor/raw/ResourceReaders.h"
#include "kyvprn/processor/raw/datamanager/GDMemoryManager.h"
#include "kyvprn/processor/raw/graphic/MediaDefinition.h"
#include "kyvprn/processor/raw/input/CR80BmpParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kyvprn::processor::raw;
using datamanager::GDMemoryManager;
using graphic::MediaDefinition;
using input::CR80BmpParser;

namespace {

// The bitmaps of make_bitmaps.py (Pillow), made once for the test program.
class RawInput : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, so the slow Python run is
    // not repeated. The outcome is only stored here; SetUp turns a failure into a message for each
    // test.
    static void SetUpTestSuite() {
        folder_ = kyvtest::MakeTempFolder("rawprocessor-bitmaps");
        std::string output;
        made_ = kyvtest::RunProgram("/usr/bin/python3",
                                    {kyvtest::TestPath("KYV_RAWPROCESSOR_TEST_DIR") + "/make_bitmaps.py", folder_},
                                    120000, &output) == 0;
        // Kept in a static because the local string is gone by the time SetUp reports a failed
        // run.
        output_ = output;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to read
    // files that the script did not write.
    void SetUp() override { ASSERT_TRUE(made_) << "make_bitmaps.py failed: " << output_; }
    static void TearDownTestSuite() { kyvtest::RemoveTree(folder_); }

    static std::string file(const std::string& name) { return folder_ + "/" + name; }
    static std::string bytes(const std::string& name) { return rawtest::readFile(file(name)); }

    // Not static, unlike the folder: GoogleTest builds a new fixture object for each test, so
    // every test gets its own root while all of them share the bitmaps.
    rawtest::ProcessorRoot root_{1};
    static std::string folder_;
    static std::string output_;
    static bool made_;
};
std::string RawInput::folder_;
std::string RawInput::output_;
bool RawInput::made_ = false;

// The outcome of one parse, held by value so that it stays usable after the parser and its memory
// manager are destroyed.
struct Parsed {
    bool ok;
    int32_t error;
    int32_t orientation, width, height;
    std::string panel;
};

// Parses one bitmap with a memory manager and parser of its own, so that no state passes from one
// bitmap to the next. Orientation, width and height are read even when the parse fails; callers
// look at ok first.
Parsed parseBitmap(const std::string& path, int32_t rowMode = 0, const MediaDefinition& media = MediaDefinition()) {
    // Declared before the parser, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the manager outlives the parser.
    GDMemoryManager memory;
    CR80BmpParser parser(&memory, rowMode);
    Parsed p;
    p.ok = parser.parseFileName(path.c_str(), nullptr, media);
    p.error = parser.error();
    p.orientation = parser.getOrientation();
    p.width = parser.getWidth();
    p.height = parser.getHeight();
    // An empty manager has no first byte to point at, so the copy is skipped and panel stays
    // empty. The failure test relies on that to show that a refused bitmap leaves no pixels
    // behind.
    if (memory.getSize() != 0) {
        p.panel.assign(reinterpret_cast<const char*>(memory.at(0)), memory.getSize());
    }
    // The return value, isParsed and hasError have to tell the same story for every bitmap. EXPECT
    // is needed here because the ASSERT macros compile only in functions that return void.
    EXPECT_EQ(p.ok, parser.isParsed());
    EXPECT_EQ(p.ok, !parser.hasError());
    return p;
}

// Whatever the source size, the result must be 1016 x 648. Upright pictures such as 648 x 1016
// report orientation 2, and 1000 x 640 is scaled up. The upright 648 x 1016 case has no reference
// panel, so only its orientation and size are checked.
TEST_F(RawInput, CardBitmapsLoadTurnedOrResized) {
    struct Case {
        const char* bitmap;
        int32_t orientation;
        const char* panel; // expected bytes (Pillow's rows, or its nearest-neighbour resize)
    } cases[] = {{"c24_1016x648.bmp", 0, "c24_1016x648.panel"}, {"c24_648x1016.bmp", 2, nullptr},
                 {"c24_1000x640.bmp", 0, "c24_1000x640.panel"}, {"c24_640x1000.bmp", 2, "c24_640x1000.panel"},
                 {"m1_1016x648.bmp", 0, "m1_1016x648.panel"},   {"m1_1000x640.bmp", 0, "m1_1000x640.panel"},
                 {"p8_1016x648.bmp", 0, "p8_1016x648.panel"},   {"sig_BA.bmp", 0, "c24_1016x648.panel"}};
    for (const auto& c : cases) {
        const Parsed p = parseBitmap(file(c.bitmap));
        ASSERT_TRUE(p.ok) << c.bitmap << " error " << p.error;
        EXPECT_EQ(p.orientation, c.orientation) << c.bitmap;
        EXPECT_EQ(p.width, 1016) << c.bitmap;
        EXPECT_EQ(p.height, 648) << c.bitmap;
        if (c.panel != nullptr) {
            const std::string expected = bytes(c.panel);
            ASSERT_EQ(p.panel.size(), expected.size()) << c.bitmap;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary panels,
            // which EXPECT_EQ would do. The size check before it already reports a wrong length.
            EXPECT_TRUE(p.panel == expected) << c.bitmap;
        }
    }
    // The warning is not an error: it is logged for a picture that differs from the card size, and
    // the 1000 x 640 cases above still had to load.
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [MediaDefinition::isCompatibleFormat] [WARNING - return FALSE - "
                             "Width:1000 Height:640]"));
    // Every parser and manager was local to parseBitmap and is gone by now, so a count above zero
    // would mean that a parse kept a block.
    EXPECT_EQ(Allocator::liveCount(), 0u);
}

// Each of these files must end in the same error 2 with nothing in the memory manager. The right
// dimensions are not enough, as c32_1016x648.bmp is refused too.
TEST_F(RawInput, UnreadableBitmapsGiveErrorTwo) {
    const char* bad[] = {"sig_XY.bmp",    "negative_height.bmp", "zero_width.bmp", "huge_width.bmp",
                         "truncated.bmp", "short_header.bmp",    "planes2.bmp",    "four_bit.bmp",
                         "rle8.bmp",      "c32_1016x648.bmp",    "missing.bmp"};
    for (const char* name : bad) {
        const Parsed p = parseBitmap(file(name));
        EXPECT_FALSE(p.ok) << name;
        EXPECT_EQ(p.error, 2) << name;
        EXPECT_TRUE(p.panel.empty()) << name;
    }
    EXPECT_EQ(Allocator::liveCount(), 0u);
}

TEST_F(RawInput, RowModeAndStrictPageSetup) {
    // Row by row, a 1-bit panel is width / 8 bytes a row: 127 of each 128-byte row.
    {
        GDMemoryManager memory;
        CR80BmpParser parser(&memory, 1);
        ASSERT_TRUE(parser.parseFileName(file("m1_1016x648.bmp").c_str(), nullptr, MediaDefinition()));
        const std::string rows = bytes("m1_1016x648.panel");
        // 1016 / 8 = 127 bytes a row, times 648 rows, is 82296. The reference file keeps bitmap
        // rows padded to a multiple of four, hence 128.
        ASSERT_EQ(memory.getSize(), 82296u);
        for (uint32_t row = 0; row < 648; ++row) {
            // The two sides advance by different steps: row 2 starts at byte 254 in the manager
            // but at byte 256 in the reference. The padding byte is left out of the comparison.
            ASSERT_EQ(std::memcmp(memory.at(row * 127), rows.data() + row * 128, 127), 0) << row;
        }
    }

    // A picture that needs resizing loads only when strict page setup is off (22).
    std::string raw = bytes("c24_1000x640.bmp").substr(54);
    GDataOptions options;
    // The same options object serves both rounds, so the second setOption replaces 21 with 22
    // under key 61. Panel and loader are new each round, so the refusal cannot affect the load
    // that follows. The pixels start after the 54 header bytes of the file, since load takes no
    // header.
    for (int32_t strict : {21, 22}) {
        options.setOption(61, strict);
        GDMemoryManager panel;
        CR80BmpParser loader(&panel, 0);
        EXPECT_EQ(loader.load(reinterpret_cast<uint8_t*>(&raw[0]), static_cast<uint32_t>(raw.size()), 1000, 640, 4,
                              &options, MediaDefinition()),
                  strict == 22);
    }
    // Pixels shorter than the size they claim are refused, not read past.
    GDMemoryManager panel;
    CR80BmpParser loader(&panel, 0);
    // Even at one bit a pixel, 1000 x 640 needs 80000 bytes, so a length of 1000 is too short for
    // any depth.
    EXPECT_FALSE(loader.load(reinterpret_cast<uint8_t*>(&raw[0]), 1000, 1000, 640, 4, nullptr, MediaDefinition()));
    EXPECT_EQ(loader.error(), 2);
    EXPECT_FALSE(loader.load(nullptr, 0, 1000, 640, 4, nullptr, MediaDefinition()));
    // The panel and loader still exist here, so zero also shows that the two refused loads left no
    // block allocated.
    EXPECT_EQ(Allocator::liveCount(), 0u);
}

// Follows the file readers from set to read. Setting a slot succeeds even when the file is missing
// or unreadable as a bitmap; the failure appears only at read, as a null pointer. Setting a slot
// again replaces its reader.
TEST_F(RawInput, FileReadersParsePanelsAndPassProfilesThrough) {
    ResourceReaders readers(ResourceReaders::kFiles, 0);
    const std::string bitmap = file("c24_1016x648.bmp");
    const std::string profile = file("profile.icc");
    std::string profileBytes;
    for (int i = 0; i < 3000; ++i) {
        // Since 37 is odd, any 256 consecutive values of i give every byte value once; i = 7 gives
        // 259 & 0xFF = 3. Zero bytes are among them, so the profile cannot pass as a C string and
        // must be compared by size.
        profileBytes += static_cast<char>((i * 37) & 0xFF);
    }
    rawtest::writeFile(profile, profileBytes);
    ASSERT_TRUE(readers.set(bitmap.c_str(), ResourceReaders::kFrontBlack));
    ASSERT_TRUE(readers.set(profile.c_str(), ResourceReaders::kColourProfile));
    uint32_t size = 0;
    const uint8_t* panel = readers.get(ResourceReaders::kFrontBlack)->read(MediaDefinition(), size);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(panel), size) == bytes("c24_1016x648.panel"));
    const uint8_t* icc = readers.get(ResourceReaders::kColourProfile)->read(MediaDefinition(), size);
    ASSERT_NE(icc, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icc), size), profileBytes);
    // A bitmap that does not parse and a missing file read as nothing.
    ASSERT_TRUE(readers.set(file("rle8.bmp").c_str(), 3));
    EXPECT_EQ(readers.get(3)->read(MediaDefinition(), size), nullptr);
    // Size still held 3000 from the profile, so this proves that a failed read resets it.
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(readers.set(file("none.icc").c_str(), ResourceReaders::kColourProfile));
    EXPECT_EQ(readers.get(ResourceReaders::kColourProfile)->read(MediaDefinition(), size), nullptr);
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [FileResourceReader::read] [Unable to open file]"));
    // Another reader kind empties the slot.
    ResourceReaders ignored(2, 0);
    EXPECT_FALSE(ignored.set(bitmap.c_str(), 2));
    EXPECT_EQ(ignored.get(2), nullptr);
    EXPECT_FALSE(readers.set(bitmap.c_str(), 9));
}

// Builds a block as the bundle reader expects it: 8 prefix bytes, then width, height and 1 as
// little-endian 32-bit numbers, then the pixels from offset 20. A width of 2048 (0x800) is stored
// as 00 08 00 00.
std::vector<uint8_t> bundleBlock(const std::string& pixels, uint32_t width, uint32_t height) {
    std::vector<uint8_t> block(8, 0xEE); // the prefix the processor skips
    for (uint32_t v : {width, height, 1u}) {
        for (int b = 0; b < 4; ++b) {
            block.push_back(static_cast<uint8_t>(v >> (8 * b)));
        }
    }
    block.insert(block.end(), pixels.begin(), pixels.end());
    return block;
}

TEST_F(RawInput, BundlesOfTheFamilyCard) {
    const std::string rows = bytes("bundle_lunetra.rows"); // 2048 x 1300 1-bit
    const std::vector<uint8_t> block = bundleBlock(rows, 2048, 1300);
    // The pointer is to the start of the block, but the length leaves out the 8 prefix bytes. The
    // bundle only points into block, which must therefore outlive every read.
    input::ResourceBundle bundle{0, block.data(), static_cast<uint32_t>(block.size() - 8)};
    ResourceReaders readers(ResourceReaders::kBundles, 1);
    ASSERT_TRUE(readers.set(&bundle, 0));
    uint32_t size = 0;
    // The family's own size: the pixels themselves, no copy.
    const uint8_t* same = readers.get(0)->read(graphic::familyMedia(1), size);
    // 8 prefix bytes plus 12 for the three numbers put the pixels at offset 20. Getting this very
    // address back proves that nothing was copied.
    EXPECT_EQ(same, block.data() + 20);
    EXPECT_EQ(size, rows.size());
    // Another size: the nearest-neighbour resize, as Python computes it.
    const uint8_t* resized = readers.get(0)->read(MediaDefinition(), size);
    ASSERT_NE(resized, nullptr);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(resized), size) == bytes("bundle_lunetra_1016x648.expected"));
    EXPECT_TRUE(root_.logged("[BitmapBundleCodec::decode] [BITMAP  Width:2048 Height:1300 bpp:1]"));

    // The colour profile slot returns the payload unchanged.
    ASSERT_TRUE(readers.set(&bundle, ResourceReaders::kColourProfile));
    // Only the prefix is skipped here; the three numbers belong to the payload because a profile
    // is not decoded as a bitmap.
    EXPECT_EQ(readers.get(ResourceReaders::kColourProfile)->read(MediaDefinition(), size), block.data() + 8);
    EXPECT_EQ(size, block.size() - 8);

    // Twelve bytes, or fewer pixel bytes than the family card holds, are refused; so is a missing bundle.
    for (uint32_t length : {12u, 20u, static_cast<uint32_t>(block.size() - 9)}) {
        input::ResourceBundle shortBundle{0, block.data(), length};
        ASSERT_TRUE(readers.set(&shortBundle, 1));
        EXPECT_EQ(readers.get(1)->read(MediaDefinition(), size), nullptr) << length;
        EXPECT_EQ(size, 0u);
    }
    EXPECT_TRUE(root_.logged("[BitmapBundleCodec::decode] [WARNING invalid bitmap bundle]"));
    ASSERT_TRUE(readers.set(nullptr, 2));
    EXPECT_EQ(readers.get(2)->read(MediaDefinition(), size), nullptr);
    EXPECT_TRUE(root_.logged("[RAWPROCESSOR] [BundleResourceReader::read] [WARNING Null Bundle]"));
}

// A plain TEST, so it runs without the Python bitmaps. It fixes the edge rules: a zero-byte
// allocation succeeds but has no buffer, and an index equal to the size is already out of range.
TEST(RawMemoryManager, BoundsBorrowingAndClones) {
    GDMemoryManager memory;
    EXPECT_TRUE(memory.allocate(0, 7));
    EXPECT_EQ(memory.getSize(), 0u);
    EXPECT_EQ(memory.copyBuffer(), nullptr);
    ASSERT_TRUE(memory.allocate(16, 0xAB));
    EXPECT_EQ(memory.at(16), nullptr);
    // A byte out of range reads as 0, just like a stored zero; at and setByte are the calls that
    // tell the two apart.
    EXPECT_EQ(memory.getByte(16), 0);
    EXPECT_FALSE(memory.setByte(16, 1));
    EXPECT_TRUE(memory.setByte(3, 1));
    // Offset 4 plus 12 bytes ends exactly at the size of 16. The next check starts at 0 and fails
    // on byte 3, which was changed to 1.
    EXPECT_TRUE(memory.isFilledWith(4, 12, 0xAB));
    EXPECT_FALSE(memory.isFilledWith(0, 16, 0xAB));
    EXPECT_FALSE(memory.isFilledWith(10, 7, 0xAB)); // the byte past the end reads 0
    // The caller owns the clone, so it goes straight into a unique_ptr.
    std::unique_ptr<datamanager::IGDataMemoryManager> copy(memory.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getByte(3), 1);
    uint8_t borrowed[4] = {1, 2, 3, 4};
    EXPECT_TRUE(memory.setBuffer(borrowed, 4));
    EXPECT_EQ(memory.getByte(3), 4);
    // A null buffer is refused, yet the manager also lets go of the four bytes it had, so the size
    // falls to 0 rather than staying at 4.
    EXPECT_FALSE(memory.setBuffer(nullptr, 4));
    EXPECT_EQ(memory.getSize(), 0u);
}

} // namespace
