// The status buffer parse: every rule of the trailer, on a record that holds an earlier reading, so the test
// also shows which fields a parse leaves alone.
#include "printerstatus/StatusBuffer.h"
#include "printerstatus/StatusTrailer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using printerstatus::ParseStatusBuffer;
using printerstatus::RawStatus;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t kOld = 0xEE; // raw bytes of the earlier reading

// Status bytes 0 to 15 with recognisable values; byte 0 carries the extension flag when asked.
RawStatus Words(bool extension) {
    RawStatus raw{};
    for (size_t i = 0; i < 16; ++i) {
        raw[i] = static_cast<uint8_t>(0x30 + i);
    }
    raw[0] = extension ? 0x08 : 0x00;
    return raw;
}

// Text, NUL, two ignored bytes, 0x10 + 16 bytes, 0x02 + session.
Bytes Fixed(const std::string& text, const RawStatus& raw, uint8_t sessionHigh, uint8_t sessionLow) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    b.push_back(0xA5); // the two bytes nobody interprets
    b.push_back(0x5A);
    b.push_back(0x10);
    b.insert(b.end(), raw.begin(), raw.begin() + 16);
    b.push_back(0x02);
    b.push_back(sessionHigh);
    b.push_back(sessionLow);
    return b;
}

Bytes& Word(Bytes& b, uint8_t marker, uint8_t first, uint8_t fill) {
    b.push_back(marker);
    b.push_back(first);
    b.push_back(fill);
    b.push_back(fill);
    b.push_back(fill);
    return b;
}

struct Case {
    const char* name;
    Bytes buffer;
    long count; // -1: the whole buffer
    bool valid;
    bool noStatus;
    int session;        // expected record session (-1: left as the reset set it)
    size_t rawSet;      // raw bytes [0, rawSet) come from the parse, the others keep kOld
    RawStatus expected; // the values of the raw bytes the parse set
};

RawStatus WithExtensions(const RawStatus& words, const std::vector<std::pair<uint8_t, uint8_t>>& ext) {
    RawStatus raw = words;
    for (size_t k = 0; k < ext.size(); ++k) {
        raw[16 + 4 * k] = ext[k].first;
        raw[17 + 4 * k] = raw[18 + 4 * k] = raw[19 + 4 * k] = ext[k].second;
    }
    return raw;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const RawStatus plain = Words(false);
    const RawStatus ext = Words(true);
    const Bytes timeOut = {'T', 'i', 'm', 'e', ' ', 'o', 'u', 't', 0};

    cases.push_back({"TimeOutTextOnly", timeOut, 9, false, true, -1, 0, {}});
    cases.push_back({"EmptyBuffer", {}, 0, false, true, -1, 0, {}});
    cases.push_back({"TextWithoutNul", {'O', 'K'}, 2, false, true, -1, 0, {}});
    cases.push_back({"OneByteAfterNul", {'O', 'K', 0, 0}, 4, false, false, -1, 0, {}});
    cases.push_back({"TwoBytesAfterNul", {'O', 'K', 0, 0, 0}, 5, false, false, -1, 0, {}});
    {
        Bytes b = Fixed("", plain, 0, 7);
        cases.push_back({"CutAfterStatusLength", b, 4, false, false, -1, 0, {}});
        cases.push_back({"CutBeforeSessionLength", b, 20, false, false, -1, 0, {}});
        // The session length byte arrived, its bytes not: they read as zero.
        cases.push_back({"CutInsideSession", b, 21, true, false, 0, 32, WithExtensions(plain, {})});
    }
    {
        Bytes b = Fixed("OK", plain, 0, 7);
        b[3 + 2] = 0x11;
        cases.push_back({"WrongStatusLength", b, -1, false, false, -1, 0, {}});
    }
    {
        Bytes b = Fixed("OK", plain, 0, 7);
        b[3 + 19] = 0x03;
        cases.push_back({"WrongSessionLength", b, -1, false, false, -1, 0, {}});
    }
    {
        // Extension flag clear: the words behind the session are ignored and bytes 16 to 31 read zero.
        Bytes b = Fixed("OK", plain, 0x12, 0x34);
        Word(b, 0x04, 0x80, 0x77);
        cases.push_back({"NoExtensionFlag", b, -1, true, false, 0x1234, 32, WithExtensions(plain, {})});
    }
    cases.push_back(
        {"HighSessionNumber", Fixed("", plain, 0x80, 0x05), -1, true, false, 32773, 32, WithExtensions(plain, {})});
    {
        Bytes b = Fixed("", ext, 0, 9);
        Word(b, 0x03, 0x00, 0x11);
        cases.push_back({"FirstMarkerIs03", b, -1, false, false, 9, 16, ext});
    }
    {
        Bytes b = Fixed("", ext, 0, 9);
        cases.push_back({"FirstMarkerMissing", b, -1, false, false, 9, 16, ext});
        Word(b, 0x04, 0x00, 0x11);
        cases.push_back({"CountEndsBeforeFirstMarker", b, static_cast<long>(b.size()) - 5, false, false, 9, 16, ext});
        // The marker arrived but its word did not: the missing bytes read as zero.
        cases.push_back({"FirstWordCutShort", b, static_cast<long>(b.size()) - 2, true, false, 9, 32, [&] {
                             RawStatus r = WithExtensions(ext, {{0x00, 0x11}});
                             r[18] = r[19] = 0;
                             return r;
                         }()});
    }
    for (size_t words = 1; words <= 4; ++words) {
        Bytes b = Fixed("OK", ext, 0, 3);
        std::vector<std::pair<uint8_t, uint8_t>> chain;
        for (size_t k = 0; k < words; ++k) {
            const uint8_t first = static_cast<uint8_t>((k + 1 < words ? 0x80 : 0x00) | (0x10 + k));
            chain.push_back({first, static_cast<uint8_t>(0x61 + k)});
            Word(b, 0x04, first, static_cast<uint8_t>(0x61 + k));
        }
        b.push_back(0); // the frame's end
        static const char* names[] = {"OneExtensionWord", "TwoExtensionWords", "ThreeExtensionWords",
                                      "FourExtensionWords"};
        cases.push_back({names[words - 1], b, -1, true, false, 3, 32, WithExtensions(ext, chain)});
    }
    {
        // Bit 7 set in bytes 16, 20, 24 and 28: the fifth word is never read.
        Bytes b = Fixed("", ext, 0, 3);
        std::vector<std::pair<uint8_t, uint8_t>> chain;
        for (size_t k = 0; k < 4; ++k) {
            chain.push_back({0x81, static_cast<uint8_t>(0x41 + k)});
            Word(b, 0x04, 0x81, static_cast<uint8_t>(0x41 + k));
        }
        Word(b, 0x04, 0x81, 0x99);
        cases.push_back({"FifthWordNeverRead", b, -1, true, false, 3, 32, WithExtensions(ext, chain)});
    }
    {
        // The chain says two words, the second marker is wrong: the first word stays, the rest keep old bytes.
        Bytes b = Fixed("", ext, 0, 3);
        Word(b, 0x04, 0x80, 0x21);
        Word(b, 0x05, 0x00, 0x22);
        cases.push_back({"SecondMarkerWrong", b, -1, false, false, 3, 20, WithExtensions(ext, {{0x80, 0x21}})});
        cases.push_back({"CountEndsBeforeSecondMarker", b, static_cast<long>(b.size()) - 5, false, false, 3, 20,
                         WithExtensions(ext, {{0x80, 0x21}})});
    }
    return cases;
}

} // namespace

TEST(PrinterStatusParseTest, TableOfBuffers) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The buffer as the link hands it over: the received bytes, then whatever it held (here 0xCC, not zeros,
        // to show that nothing past the count is read).
        std::vector<uint8_t> buffer(4096, 0xCC);
        std::memcpy(buffer.data(), c.buffer.data(), c.buffer.size());
        const size_t count = c.count < 0 ? c.buffer.size() : static_cast<size_t>(c.count);

        RawStatus raw;
        raw.fill(kOld);
        int32_t session = -1;
        uint32_t valid = 1;
        uint32_t noStatus = 1;
        printerstatus::ApplyStatusParse(ParseStatusBuffer(buffer.data(), count), raw, session, valid, noStatus);

        EXPECT_EQ(valid, c.valid ? 1u : 0u);
        EXPECT_EQ(noStatus, c.noStatus ? 1u : 0u);
        EXPECT_EQ(session, c.session);
        for (size_t i = 0; i < 32; ++i) {
            EXPECT_EQ(raw[i], i < c.rawSet ? c.expected[i] : kOld) << "raw byte " << i;
        }
    }
}

TEST(PrinterStatusParseTest, NullBufferIsNoStatus) {
    const printerstatus::StatusParse parse = ParseStatusBuffer(nullptr, 100);
    EXPECT_TRUE(parse.noStatus);
    EXPECT_FALSE(parse.valid);
}

TEST(PrinterStatusParseTest, TimeOutMark) {
    const char text[] = "Time out";
    EXPECT_TRUE(printerstatus::StartsWithTimeOut(reinterpret_cast<const uint8_t*>(text), sizeof text));
    EXPECT_FALSE(printerstatus::StartsWithTimeOut(reinterpret_cast<const uint8_t*>(text), 7));
    const char other[] = "Time of";
    EXPECT_FALSE(printerstatus::StartsWithTimeOut(reinterpret_cast<const uint8_t*>(other), sizeof other));
    EXPECT_FALSE(printerstatus::StartsWithTimeOut(nullptr, 9));
}
