// Data processors: 7-bit packing, smoothing, grey, 1-bit bitmap rows; their factories.
#include "infra/MediaDefinition.h"
#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "processor/Convert7to8bitProcessor.h"
#include "processor/Convert8to7bitProcessor.h"
#include "processor/ProcessorFactories.h"
#include "processor/RasterToMonoBmpProcessor.h"
#include "processor/StandardSmoothingProcessor.h"
#include "store/CR80MonoDataManager.h"
#include "store/GDMemoryManager.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace kyvgdi;

// Checks the static plane routines on small hand-made planes, and then the processor objects,
// which work on a whole memory and tell by their return value whether they could. Expected bytes
// come from literals or from a slow calculation written out in the test, so the fast routines are
// compared with something other than themselves. The plane routines work in place, so a test that
// needs its input afterwards copies it or works out the expected bytes before the call. The last
// tests check which processor the options select and how 1-bit rows are laid out for a bitmap.
TEST(DriverBenchSevenBitPacking, PacksMostSignificantBitFirstAndUnpacksWithTheLowBitCleared) {
    std::vector<uint8_t> plane = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 200, 201, 3};
    const std::vector<uint8_t> original = plane;
    Convert8to7bitProcessor::packPlane(plane.data(), plane.size());
    // 7-bit values 127, 0, 127, 0, ... laid one after the other.
    const uint8_t expected[7] = {0xFE, 0x03, 0xF8, 0x0F, 0xE0, 0x3F, 0x80};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(plane[i], expected[i]) << i;
    }
    // Unpacking reads count x 7 / 8 bytes; the last, incomplete group was packed with zero values.
    std::vector<uint8_t> packed(plane.begin(), plane.end());
    ASSERT_TRUE(Convert7to8bitProcessor::unpackPlane(packed.data(), packed.size()));
    // Eleven dots need 77 bits, but 11 x 7 / 8 gives 9 bytes, or 72 bits, so the tail cannot come
    // back whole. Only the full group of eight is compared.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(packed[i], original[i] & 0xFE) << i;
    }
    // A whole plane of every value.
    std::vector<uint8_t> all(256 * 8);
    for (size_t i = 0; i < all.size(); ++i) {
        // Each value fills one group of eight, so 0 to 255 take 2048 dots, which pack into exactly
        // 1792 bytes with no tail.
        all[i] = uint8_t(i / 8);
    }
    std::vector<uint8_t> copy = all;
    Convert8to7bitProcessor::packPlane(copy.data(), copy.size());
    ASSERT_TRUE(Convert7to8bitProcessor::unpackPlane(copy.data(), copy.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(copy[i], all[i] & 0xFE) << i;
    }
}

TEST(DriverBenchSevenBitPacking, UnpacksInPlaceAsTheBitStreamReadsForEveryTailLength) {
    // Dot i is the 7-bit value at bits 7i..7i+6 of the count x 7 / 8 packed bytes (bits past them read 0).
    for (size_t count = 1; count <= 70; ++count) {
        std::vector<uint8_t> plane(count);
        for (size_t i = 0; i < count; ++i) {
            // Steps of 37 modulo 256 repeat no byte within 70 dots, so the plane has no runs that
            // could hide a misplaced dot.
            plane[i] = uint8_t(i * 37 + count * 11 + 5);
        }
        const size_t packed = count * 7 / 8;
        std::vector<uint8_t> expected(count);
        for (size_t i = 0; i < count; ++i) {
            unsigned value = 0;
            for (size_t b = 7 * i; b < 7 * i + 7; ++b) {
                // For count 10 there are 8 packed bytes: dot 8 takes bits 56 to 62 of byte 7,
                // while dot 9 finds only bit 63 there and zeros for the rest. For count 1 there is
                // no packed byte at all, so the dot is 0.
                const unsigned bit = b / 8 < packed ? (plane[b / 8] >> (7 - b % 8)) & 1 : 0;
                value = value << 1 | bit;
            }
            expected[i] = uint8_t(value << 1);
        }
        // The expected plane has to be finished before this call, which overwrites its own source.
        // Eight dots come from seven bytes, so writing from front to back would destroy packed
        // bytes not yet read.
        ASSERT_TRUE(Convert7to8bitProcessor::unpackPlane(plane.data(), count));
        ASSERT_EQ(plane, expected) << "count " << count;
    }
}

TEST(DriverBenchSevenBitPacking, ProcessorsNeedAColourPanelMemory) {
    MediaDefinition media;
    GDMemoryManager memory;
    // 100 bytes is not the size of three colour planes, and all three processors refuse it. The
    // packing call succeeds below with rgbSize bytes and the same null data manager, so the size
    // decides.
    memory.allocate(100, 0);
    EXPECT_FALSE(Convert8to7bitProcessor().process(nullptr, &memory, &media));
    EXPECT_FALSE(Convert7to8bitProcessor().process(nullptr, &memory, &media));
    EXPECT_FALSE(StandardSmoothingProcessor().process(nullptr, &memory, &media));
    memory.allocate(media.rgbSize, 0);
    EXPECT_TRUE(Convert8to7bitProcessor().process(nullptr, &memory, &media));
}

TEST(DriverBenchStandardSmoothingProcessor, ImpulseAndUniformPlanes) {
    std::vector<uint8_t> uniform(9 * 9, 77);
    StandardSmoothingProcessor::smoothPlane(uniform.data(), 9, 9);
    for (uint8_t v : uniform) {
        ASSERT_EQ(v, 77);
    }
    std::vector<uint8_t> impulse(9 * 9, 0);
    impulse[4 * 9 + 4] = 255;
    StandardSmoothingProcessor::smoothPlane(impulse.data(), 9, 9);
    // (50 x 255 - 255) / 25 is 499, cut to 255. A dot within two rows and columns of the centre
    // gets (0 - 255) / 25, which is cut to 0, so the whole plane still sums to 255.
    EXPECT_EQ(impulse[4 * 9 + 4], 255);
    EXPECT_EQ(std::accumulate(impulse.begin(), impulse.end(), 0), 255) << "neighbours clamp to 0";
    // A gradient: interior values follow (50 x centre - window) / 25; borders keep their bytes.
    std::vector<uint8_t> ramp(8 * 6);
    for (int l = 0; l < 8; ++l) {
        for (int c = 0; c < 6; ++c) {
            // The largest value is 7 x 20 + 5 x 3 = 155, so the ramp does not wrap round in a
            // byte.
            ramp[l * 6 + c] = uint8_t(l * 20 + c * 3);
        }
    }
    std::vector<uint8_t> smoothed = ramp;
    StandardSmoothingProcessor::smoothPlane(smoothed.data(), 8, 6);
    for (int l = 0; l < 8; ++l) {
        for (int c = 0; c < 6; ++c) {
            int expected = ramp[l * 6 + c];
            // The window reaches two dots each way, so only these rows and columns of the 8 x 6
            // plane have a full one.
            if (l >= 2 && l <= 5 && c >= 2 && c <= 3) {
                int window = 0;
                for (int dl = -2; dl <= 2; ++dl) {
                    for (int dc = -2; dc <= 2; ++dc) {
                        window += ramp[(l + dl) * 6 + c + dc];
                    }
                }
                // On a straight ramp the window sums to 25 times its centre: at row 2, column 2
                // that is 25 x 46 = 1150, and (2300 - 1150) / 25 gives 46 again. A window one
                // column off would change the result by 3.
                expected = std::min(255, std::max(0, (50 * ramp[l * 6 + c] - window) / 25));
            }
            EXPECT_EQ(smoothed[l * 6 + c], expected) << l << "," << c;
        }
    }
}

TEST(DriverBenchProcessorFactories, ChainsByOptions) {
    GDataOptions options;
    FactoryCR80YMCProcessor factory;
    EXPECT_EQ(factory.create(&options, IFactoryGDProcessor::kOutput), nullptr);
    options.setOption(OptQualityMode, kQualityNormal);
    EXPECT_NE(dynamic_cast<Convert8to7bitProcessor*>(factory.create(&options, IFactoryGDProcessor::kOutput).get()),
              nullptr);
    // The quality set above still applies. Smoothing has to come ahead of packing, because it
    // needs one byte per dot, and the processor returned is the first to run.
    options.setOption(OptSmoothing, kSmoothStandard);
    EXPECT_NE(dynamic_cast<StandardSmoothingProcessor*>(factory.create(&options, IFactoryGDProcessor::kOutput).get()),
              nullptr);
    // The after-load stage goes by the input quality, so the output quality and the smoothing set
    // so far give it nothing to do.
    EXPECT_EQ(factory.create(&options, IFactoryGDProcessor::kAfterLoad), nullptr);
    options.setOption(OptInputQualityMode, kQualityNormal);
    EXPECT_NE(factory.create(&options, IFactoryGDProcessor::kAfterLoad), nullptr);
    // Even with all these options set, a stage number that is neither of the two gets no
    // processor.
    EXPECT_EQ(factory.create(&options, 2), nullptr);
    EXPECT_EQ(FactoryProcessor(6), nullptr);
}

TEST(DriverBenchRasterToMonoBmpProcessor, PadsRowsToFourBytes) {
    MediaDefinition media;
    GDMemoryManager memory;
    CR80MonoDataManager page(&memory, &media, 5);
    // Clearing with false leaves the bits of the store set, so dots can be told from the zero
    // padding below.
    ASSERT_TRUE(page.clear(nullptr, false));
    ASSERT_TRUE(RasterToMonoBmpProcessor().process(&page, &memory, &media));
    EXPECT_EQ(memory.getSize(), 128u * 648) << "rows of 127 bytes become rows of 128 bytes";
    EXPECT_EQ(memory.getByte(126), 0xFF);
    EXPECT_EQ(memory.getByte(127), 0x00) << "padding";
    // Width 881 (260 dpi): rows start at bit 881 x row of the store.
    MediaDefinition narrow;
    narrow.setResolution(260, 300, 1016, 648);
    GDMemoryManager bits;
    CR80MonoDataManager store(&bits, &narrow, 5);
    ASSERT_TRUE(store.clear(nullptr, false));
    ASSERT_TRUE(RasterToMonoBmpProcessor().process(&store, &bits, &narrow));
    EXPECT_EQ(bits.getSize(), 112u * 648);
    // In the store, row 1 starts inside byte 110, so the seven bits after the last dot of row 0
    // are set dots of the next row. They have to be cleared, which leaves 0x80. A row takes 111
    // bytes and is padded to 112.
    EXPECT_EQ(bits.getByte(110), 0x80) << "881 = 110 x 8 + 1 dots";
}
