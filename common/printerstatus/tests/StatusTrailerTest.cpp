// The trailer writer and the wire measure: what the writer builds the parse reads back and the measure finds
// complete at exactly its end; every shorter prefix is incomplete; broken length bytes are malformed.
#include "printerstatus/StatusBuffer.h"
#include "printerstatus/StatusTrailer.h"

#include <gtest/gtest.h>

using printerstatus::BuildStatusTrailer;
using printerstatus::MeasureStatusTrailer;
using printerstatus::RawStatus;
using printerstatus::TrailerScan;

namespace {

// A raw status whose chain bits give the number of extension words (0 to 4); bytes past the chain are junk
// that the writer must not send.
RawStatus Chained(size_t words) {
    RawStatus raw;
    for (size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<uint8_t>(i + 1);
    }
    raw[0] = words > 0 ? 0x08 : 0x00;
    for (size_t k = 0; k < 4; ++k) {
        raw[16 + 4 * k] = static_cast<uint8_t>((k + 1 < words ? 0x80 : 0x00) | k);
    }
    return raw;
}

} // namespace

TEST(PrinterStatusTrailerTest, WriterMeasureAndParseAgree) {
    for (size_t words = 0; words <= 4; ++words) {
        SCOPED_TRACE(words);
        const RawStatus raw = Chained(words);
        const std::vector<uint8_t> trailer = BuildStatusTrailer(raw, 0x8005);
        ASSERT_EQ(trailer.size(), printerstatus::kTrailerFixedSize + 5 * words + 1);
        EXPECT_EQ(trailer.back(), 0);
        EXPECT_EQ(trailer[0] * 256 + trailer[1], static_cast<int>(trailer.size()) - 2) << "the frame's length";

        size_t length = 0;
        EXPECT_EQ(MeasureStatusTrailer(trailer.data(), trailer.size(), &length), TrailerScan::Complete);
        EXPECT_EQ(length, trailer.size());
        // Bytes of the next reply behind the trailer do not change its length.
        std::vector<uint8_t> more = trailer;
        more.insert(more.end(), {'O', 'K', 0});
        EXPECT_EQ(MeasureStatusTrailer(more.data(), more.size(), &length), TrailerScan::Complete);
        EXPECT_EQ(length, trailer.size());
        for (size_t cut = 0; cut < trailer.size(); ++cut) {
            EXPECT_EQ(MeasureStatusTrailer(trailer.data(), cut, &length), TrailerScan::Incomplete) << cut;
        }

        const std::vector<uint8_t> buffer = printerstatus::BuildStatusBuffer("OK", raw, 0x8005);
        const printerstatus::StatusParse parse = printerstatus::ParseStatusBuffer(buffer.data(), buffer.size());
        EXPECT_TRUE(parse.valid);
        EXPECT_EQ(parse.session, 32773);
        RawStatus expected = raw;
        for (size_t i = 16 + 4 * words; i < 32; ++i) {
            expected[i] = 0;
        }
        EXPECT_EQ(parse.rawStatus, expected);
    }
}

TEST(PrinterStatusTrailerTest, MalformedFrames) {
    const std::vector<uint8_t> good = BuildStatusTrailer(Chained(1), 7);
    struct Broken {
        const char* name;
        size_t offset;
        uint8_t value;
    };
    const Broken cases[] = {
        {"status length 0x0F", 2, 0x0F},
        {"session length 0x03", 19, 0x03},
        {"extension length 3", 22, 0x03},
        {"end byte 0x06", 27, 0x06},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        bad[c.offset] = c.value;
        size_t length = 0;
        EXPECT_EQ(MeasureStatusTrailer(bad.data(), bad.size(), &length), TrailerScan::Malformed);
        // Known as soon as the broken byte has arrived.
        EXPECT_EQ(MeasureStatusTrailer(bad.data(), c.offset + 1, &length), TrailerScan::Malformed);
    }
    // A fifth extension block is not part of any frame.
    std::vector<uint8_t> five = BuildStatusTrailer(Chained(4), 7);
    five.back() = 0x04;
    five.insert(five.end(), {1, 2, 3, 4, 0});
    size_t length = 0;
    EXPECT_EQ(MeasureStatusTrailer(five.data(), five.size(), &length), TrailerScan::Malformed);
    EXPECT_EQ(MeasureStatusTrailer(nullptr, 0, &length), TrailerScan::Incomplete);
}
