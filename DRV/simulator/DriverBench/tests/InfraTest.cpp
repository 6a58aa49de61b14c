// The engine's infrastructure: allocator, card buffer, media geometry, rectangle lists, aggregators and the
// trace switch.
#include "aggregator/ExternalBufferAggregator.h"
#include "infra/Allocator.h"
#include "infra/BufferedOutputWriter.h"
#include "infra/CardGeometry.h"
#include "infra/MediaDefinition.h"
#include "infra/StdLGRect.h"
#include "infra/StdLGRectManager.h"
#include "infra/Trace.h"
#include "parser/Resizers.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace kyvgdi;

TEST(DriverBenchAllocator, BlocksAreZeroFilledAndCounted) {
    const long before = Allocator::liveBlocks();
    auto* block = static_cast<uint8_t*>(Allocator::alloc(4096));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(block[i], 0);
    }
    EXPECT_EQ(Allocator::liveBlocks(), before + 1);
    Allocator::desalloc(block);
    Allocator::desalloc(nullptr);
    EXPECT_EQ(Allocator::liveBlocks(), before);
}

// Page-sized blocks given back are served again: still zero-filled, counted by their own size, and a later
// block never overlaps one still live.
TEST(DriverBenchAllocator, ReleasedPageBlocksComeBackZeroFilled) {
    const size_t page = 2032u * 648u * 3u;
    const uint64_t liveBefore = Allocator::liveBytes();
    for (size_t size : {page, page - 1000, page / 2 + 1, page * 2}) {
        auto* first = static_cast<uint8_t*>(Allocator::alloc(page));
        ASSERT_NE(first, nullptr);
        std::memset(first, 0xA5, page);
        Allocator::desalloc(first);
        auto* block = static_cast<uint8_t*>(Allocator::alloc(size));
        auto* other = static_cast<uint8_t*>(Allocator::alloc(size));
        ASSERT_NE(block, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(Allocator::liveBytes(), liveBefore + 2 * size) << size;
        for (size_t i = 0; i < size; i += 997) {
            ASSERT_EQ(block[i], 0) << size << " at " << i;
        }
        ASSERT_EQ(block[size - 1], 0);
        std::memset(other, 0x5A, size);
        EXPECT_EQ(block[0], 0) << "the two blocks do not overlap";
        EXPECT_EQ(block[size - 1], 0);
        Allocator::desalloc(block);
        Allocator::desalloc(other);
        EXPECT_EQ(Allocator::liveBytes(), liveBefore);
    }
}

// A block asked with a fill holds it everywhere, fresh (small or page-sized) or served again after a release.
TEST(DriverBenchAllocator, FilledBlocksHoldTheFillFreshOrReused) {
    const size_t page = 2032u * 648u * 3u;
    for (size_t size : {size_t(4096), page, page, page / 2 + 1}) {
        auto* block = static_cast<uint8_t*>(Allocator::alloc(size, 0xFF));
        ASSERT_NE(block, nullptr);
        for (size_t i = 0; i < size; i += 991) {
            ASSERT_EQ(block[i], 0xFF) << size << " at " << i;
        }
        ASSERT_EQ(block[size - 1], 0xFF);
        std::memset(block, 0x11, size);
        Allocator::desalloc(block);
    }
}

TEST(DriverBenchBufferedOutputWriter, WritesUpToCapacityAndFlushesTheSameBytesAgain) {
    std::string sent;
    BufferedOutputWriter writer(8);
    EXPECT_EQ(writer.write(nullptr, "abc", 3), 0u) << "no write function yet";
    writer.setWriteFunction([&](void*, const void* data, size_t size) {
        sent.append(static_cast<const char*>(data), size);
        return size;
    });
    EXPECT_FALSE(writer.flush(nullptr)) << "nothing written";
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(writer.write(nullptr, "abcde", 5), 5u);
    EXPECT_EQ(writer.write(nullptr, "fghi", 4), 0u) << "one byte more than the capacity";
    EXPECT_EQ(writer.write(nullptr, "fgh", 3), 3u) << "exactly the remaining capacity";
    EXPECT_TRUE(writer.flush(nullptr));
    EXPECT_TRUE(writer.flush(nullptr));
    EXPECT_EQ(sent, "abcdefghabcdefgh");
}

TEST(DriverBenchBufferedOutputWriter, FlushFailsWhenTheFunctionTakesLess) {
    BufferedOutputWriter writer(4);
    writer.setWriteFunction([](void*, const void*, size_t size) { return size - 1; });
    writer.write(nullptr, "ab", 2);
    EXPECT_FALSE(writer.flush(nullptr));
}

TEST(DriverBenchMediaDefinition, SizesFromResolutionAndCard) {
    struct Case {
        uint32_t dpiX, dpiY, w, h, width, height;
    } cases[] = {{300, 300, 1016, 648, 1016, 648}, {600, 300, 1016, 648, 2032, 648}, {1200, 300, 1016, 648, 4064, 648},
                 {300, 260, 1016, 648, 1016, 562}, {260, 300, 1016, 648, 881, 648},  {300, 300, 2488, 648, 2488, 648}};
    for (const auto& c : cases) {
        MediaDefinition media;
        ASSERT_TRUE(media.setResolution(c.dpiX, c.dpiY, c.w, c.h));
        EXPECT_EQ(media.width, c.width) << c.dpiX << "x" << c.dpiY;
        EXPECT_EQ(media.height, c.height) << c.dpiX << "x" << c.dpiY;
        EXPECT_EQ(media.pixelCount, uint64_t(c.width) * c.height);
        EXPECT_EQ(media.rgbSize, 3 * media.pixelCount);
        EXPECT_EQ(media.monoSize, media.pixelCount >> 3);
    }
}

TEST(DriverBenchMediaDefinition, RefusesEmptyAndOversizedFaces) {
    MediaDefinition media;
    EXPECT_FALSE(media.setResolution(0, 300, 1016, 648));
    EXPECT_FALSE(media.isValid());
    EXPECT_EQ(media.rgbSize, 0u);
    // 32767 x 32767 dots at 1200 dpi is far beyond any card and beyond 32 bits of bytes.
    EXPECT_FALSE(media.setResolution(1200, 1200, 32767, 32767));
    EXPECT_EQ(media.pixelCount, 0u);
    EXPECT_TRUE(media.setResolution(300, 300, 1016, 648));
}

namespace {
// The sampling worked out pixel by pixel: source column floor((sw / tw) x j) and row floor((sh / th) x i) in
// double precision, bits most significant first, every target bit set or cleared on its own.
void referenceSample(bool colour, const uint8_t* source, uint32_t sw, uint32_t sh, uint64_t sourceStride,
                     uint8_t* target, uint32_t tw, uint32_t th, uint64_t targetStride) {
    const double rowRatio = double(sh) / double(th);
    const double columnRatio = double(sw) / double(tw);
    for (uint32_t i = 0; i < th; ++i) {
        const uint8_t* srow = source + static_cast<uint64_t>(i * rowRatio) * sourceStride;
        uint8_t* trow = target + i * targetStride;
        for (uint32_t j = 0; j < tw; ++j) {
            const uint64_t sc = static_cast<uint64_t>(j * columnRatio);
            if (colour) {
                std::memcpy(trow + j * 3, srow + sc * 3, 3);
            } else if (srow[sc / 8] & (0x80 >> (sc % 8))) {
                trow[j / 8] |= 0x80 >> (j % 8);
            } else {
                trow[j / 8] &= ~(0x80 >> (j % 8));
            }
        }
    }
}
} // namespace

TEST(DriverBenchNearestSampling, SameBitsAsPixelByPixelForEverySize) {
    struct Case {
        uint32_t sw, sh, tw, th;
    } cases[] = {
        {1016, 648, 2048, 1300}, // the standard card to the 600-dpi one
        {1016, 648, 4064, 648},  // four times as wide, rows kept
        {1016, 648, 2032, 648},  // the 600-dpi face: twice as wide, rows kept
        {1250, 3, 1000, 3},      // a little smaller: some groups of five reach past 16 source bytes
        {2048, 1300, 1016, 648}, // smaller
        {2, 2, 4, 4},
        {1, 1, 1, 1},
        {1, 1, 13, 3},
        {13, 3, 1, 1},
        {8, 8, 8, 8},
        {37, 5, 37, 5},
        {9, 3, 17, 5},
        {100, 7, 33, 20},
        {7, 2, 1021, 3},
        {1000, 4, 999, 4},
        {999, 4, 1000, 4},
        {31, 3, 32, 3},
        {33, 2, 31, 2},
        {64, 1, 8, 1},
        {3, 1, 61, 2},
        // Chunks of 8, 4, 2 and 1 target bytes (by how far 64, 32, 16 or 8 columns reach into the source), runs
        // of three columns and more, rows ending inside a chunk, source rows ending within 8 bytes of a chunk
        // and a reduction too strong for any chunk.
        {1016, 3, 2033, 3},
        {100, 3, 57, 3},
        {301, 2, 100, 2},
        {700, 3, 101, 2},
        {1000, 2, 100, 2},
        {100, 2, 300, 5},
        {61, 3, 127, 3},
        {500, 2, 511, 2},
        {250, 2, 2047, 2},
        {5, 2, (1u << 20) + 3, 1}, // wider than the column table is made for
        // Widths kept and exactly doubled (or one less than doubled), rows kept, doubled or shrunk: copied or
        // doubled rows, with rows ending inside a byte and doubled rows ending within a step of 64 bytes.
        {1016, 3, 1016, 5},
        {1001, 4, 1001, 2},
        {13, 3, 26, 3},
        {37, 2, 73, 3},
        {700, 3, 1400, 3},
        {1023, 2, 2046, 1},
        {257, 5, 513, 2},
        {4, 1, 8, 2},
    };
    const geometry::SimdLevel ceiling = geometry::simdCeiling();
    for (const geometry::SimdLevel level : {geometry::SimdLevel::kPortable, geometry::SimdLevel::kSsse3,
                                            geometry::SimdLevel::kAvx2, geometry::SimdLevel::kAvx512}) {
        if (!geometry::simdSupported(level)) {
            continue;
        }
        // Each level's paths, as a processor that has no more runs them.
        geometry::setSimdCeiling(level);
        SCOPED_TRACE("instruction level " + std::to_string(static_cast<int>(level)));
        std::mt19937 random(7);
        for (const Case& c : cases) {
            for (const bool colour : {false, true}) {
                const uint64_t sourceStride = colour ? geometry::colourStride(c.sw) : geometry::monoStride(c.sw);
                const uint64_t targetStride = colour ? geometry::colourStride(c.tw) : geometry::monoStride(c.tw);
                // Exact-size buffers; the target starts as noise so that untouched padding shows.
                std::vector<uint8_t> source(sourceStride * c.sh), expected(targetStride * c.th);
                for (uint8_t& byte : source) {
                    byte = static_cast<uint8_t>(random());
                }
                for (uint8_t& byte : expected) {
                    byte = static_cast<uint8_t>(random());
                }
                std::vector<uint8_t> sampled = expected;
                referenceSample(colour, source.data(), c.sw, c.sh, sourceStride, expected.data(), c.tw, c.th,
                                targetStride);
                if (colour) {
                    geometry::sampleNearestColour(source.data(), c.sw, c.sh, sourceStride, sampled.data(), c.tw, c.th,
                                                  targetStride);
                } else {
                    geometry::sampleNearestMono(source.data(), c.sw, c.sh, sourceStride, sampled.data(), c.tw, c.th,
                                                targetStride);
                }
                EXPECT_TRUE(sampled == expected)
                    << (colour ? "24-bit " : "1-bit ") << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
            }
        }
    }
    geometry::setSimdCeiling(ceiling);
}

// The resizers' blocks are not filled by the heap: every byte is still the sampling's and the padding 0, also
// in a block served again after it held other bytes.
TEST(DriverBenchNearestSampling, ResizedRastersPadWithZeroInReusedBlocks) {
    struct Case {
        uint32_t sw, sh, tw, th;
    } cases[] = {{1016, 648, 2030, 650}, {1016, 648, 2033, 1296}, {1016, 648, 2032, 648}, {9, 3, 17, 5}};
    std::mt19937 random(11);
    for (const Case& c : cases) {
        for (const bool colour : {false, true}) {
            const uint64_t sourceStride = colour ? geometry::colourStride(c.sw) : geometry::monoStride(c.sw);
            const uint64_t targetStride = colour ? geometry::colourStride(c.tw) : geometry::monoStride(c.tw);
            std::vector<uint8_t> source(sourceStride * c.sh), expected(targetStride * c.th, 0);
            for (uint8_t& byte : source) {
                byte = static_cast<uint8_t>(random());
            }
            referenceSample(colour, source.data(), c.sw, c.sh, sourceStride, expected.data(), c.tw, c.th, targetStride);
            auto* used = static_cast<uint8_t*>(Allocator::alloc(expected.size()));
            ASSERT_NE(used, nullptr);
            std::memset(used, 0xA5, expected.size());
            Allocator::desalloc(used);
            uint8_t* out = nullptr;
            ASSERT_TRUE(colour ? resize_nearest_neighbour_color(source.data(), c.sw, c.sh, &out, c.tw, c.th)
                               : resize_nearest_neighbour_mono(source.data(), c.sw, c.sh, &out, c.tw, c.th));
            EXPECT_TRUE(std::vector<uint8_t>(out, out + expected.size()) == expected)
                << (colour ? "24-bit " : "1-bit ") << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
            Allocator::desalloc(out);
        }
    }
}

TEST(DriverBenchStdLGRect, BandRectanglesMergeIntoTheRectangleAbove) {
    StdLGRect list;
    list.Add(std::make_unique<GRect>(10, 0, 50, 20, 0, 4));
    list.Add(std::make_unique<GRect>(10, 20, 50, 40, 0, 5));  // continues band 4
    list.Add(std::make_unique<GRect>(10, 40, 50, 60, 0, -1)); // not a band: never merges
    list.Add(std::make_unique<GRect>(10, 61, 50, 80, 0, 6));  // top below band 5's bottom
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0)->bottom, 40u);
    EXPECT_EQ(list.at(0)->bandId, 5);
    EXPECT_EQ(list.at(2)->bandId, 6);
    auto copy = list.clone();
    ASSERT_EQ(copy->size(), 3u);
    EXPECT_EQ(copy->at(0)->bottom, 40u);
    EXPECT_EQ(GRect(-5, -1, 3, 4).left, 0u);
}

TEST(DriverBenchStdLGRectManager, FacesAndCopies) {
    StdLGRectManager source;
    EXPECT_FALSE(source.Add(std::make_unique<GRect>(0, 0, 1, 1), StdLGRectManager::kFront)) << "no list yet";
    source.create(nullptr);
    EXPECT_TRUE(source.Add(std::make_unique<GRect>(1, 2, 3, 4, 7), StdLGRectManager::kFront));
    StdLGRectManager copy;
    copy.create(&source);
    ASSERT_EQ(copy.get(StdLGRectManager::kFront)->size(), 1u);
    EXPECT_EQ(copy.get(StdLGRectManager::kFront)->at(0)->tag, 7);
    EXPECT_EQ(copy.get(StdLGRectManager::kBack)->size(), 0u);
}

TEST(DriverBenchBufferAggregator, OrderByKeyNewestFirstWrapAndOnce) {
    InternalBufferAggregator list;
    EXPECT_EQ(list.flatten(), nullptr) << "empty";
    list.insert(10, "A", 1, true, false);
    list.insert(30, "B", 1, true, false);
    list.insert(20, "C", 1, false, false);
    list.insert(20, "D", 1, true, false);
    list.insert(5, "xyz", 3, false, true);
    EXPECT_EQ(list.total(), 4u + 5u);
    uint8_t* flat = list.flatten();
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(flat), list.total()), "BDCA\033xyz\r");
    Allocator::desalloc(flat);
    list.removeOnce();
    flat = list.flatten();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(flat), list.total()), "BDA");
    Allocator::desalloc(flat);

    ExternalBufferAggregator all;
    EXPECT_FALSE(all.insert(1, 8, "x", 1, true, false));
    EXPECT_TRUE(all.insert(1, kDocTail, "x", 1, true, false));
    all.release(kDocTail);
    EXPECT_EQ(all.get(kDocTail), nullptr);
    all.reset();
    EXPECT_NE(all.get(kDocTail), nullptr);
}

class DriverBenchTraceSwitch : public ::testing::Test {
protected:
    void TearDown() override {
        platform::registry::DeleteValue(platform::registry::Root::LocalMachine, kKey, "KASDRVK");
        Trace::setSink(nullptr);
        Trace::resetForTesting();
    }
    // Sets the switch (or removes it for a negative value) and reports lines and dumps.
    bool set(int64_t value) {
        Trace::resetForTesting();
        if (value < 0) {
            platform::registry::DeleteValue(platform::registry::Root::LocalMachine, kKey, "KASDRVK");
            return true;
        }
        return platform::registry::SetDword(platform::registry::Root::LocalMachine, kKey, "KASDRVK", uint32_t(value)) ==
               0;
    }
    static constexpr const char* kKey = "Software\\Kyvern Duvo Printer";
};

TEST_F(DriverBenchTraceSwitch, RegistryValueSwitchesLinesAndDumps) {
    std::vector<std::string> lines;
    Trace::setSink([&](const std::string& line) { lines.push_back(line); });
    struct Case {
        int64_t value;
        bool lines, dumps;
    } cases[] = {{-1, false, false}, {0, false, false}, {150, true, false}, {200, true, true}};
    for (const auto& c : cases) {
        if (!set(c.value)) {
            GTEST_SKIP() << "the registry is not writable here";
        }
        lines.clear();
        trace("[KYVERN UNIDRIVER][Test] value %d\r\n", 42);
        EXPECT_EQ(!lines.empty(), c.lines) << c.value;
        EXPECT_EQ(Trace::dumpPages(), c.dumps) << c.value;
        if (c.lines) {
            EXPECT_EQ(lines.back(), "[KYVERN UNIDRIVER][Test] value 42");
        }
    }
    // "-v": lines on, the registry never read, no dumps.
    set(200);
    Trace::enableTrace();
    EXPECT_TRUE(Trace::isEnabled());
    EXPECT_FALSE(Trace::dumpPages());
}
