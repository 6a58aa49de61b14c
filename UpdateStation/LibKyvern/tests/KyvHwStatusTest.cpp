/*
 * Checks how KyvHwStatus takes a printer state from binary frames and from hexadecimal text, moves
 * old bit positions to new ones and answers yes-or-no questions about the result. The helpers
 * build frames for setData; the text cases go through setDataFromText, whose last argument turns
 * on the conversion that convertLegacyBits does when called directly. Several tests reuse one
 * status object, so later checks also show that old values were replaced or, after a refused
 * input, kept.
 */
#include "KyvHwStatus.h"

#include "../../KyvCore/src/Log.h"
#include "LogSettings.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Writes the word high byte first, the order of the frames: 0x00520000 becomes 00 52 00 00.
void put32(std::vector<uint8_t>* f, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        f->push_back(static_cast<uint8_t>(v >> shift));
    }
}

// A frame of the four words, the session and the given extension blocks (length byte, then its bytes).
std::vector<uint8_t> Frame(uint32_t c, uint32_t i, uint32_t w, uint32_t e, uint16_t session,
                           const std::vector<std::vector<uint8_t>>& blocks = {}, bool terminator = true) {
    // The 16 is the byte length of the four words and the later 2 that of the session, so a frame
    // without blocks takes 1 + 16 + 1 + 2 bytes plus the closing zero, 21 in all. Tests that patch
    // bytes rely on this: byte 17 is the session length, byte 20 the first block length or the
    // zero.
    std::vector<uint8_t> f = {16};
    put32(&f, c);
    put32(&f, i);
    put32(&f, w);
    put32(&f, e);
    f.push_back(2);
    f.push_back(static_cast<uint8_t>(session >> 8));
    f.push_back(static_cast<uint8_t>(session));
    for (const auto& block : blocks) {
        f.push_back(static_cast<uint8_t>(block.size()));
        f.insert(f.end(), block.begin(), block.end());
    }
    if (terminator) {
        f.push_back(0);
    }
    return f;
}

std::vector<uint8_t> Word(uint32_t v) {
    std::vector<uint8_t> b;
    put32(&b, v);
    return b;
}

} // namespace

TEST(LibKyvernStatus, BinaryFrames) {
    kyvio::KyvHwStatus s;
    std::vector<uint8_t> f = Frame(0x00520000, 0x2, 0x20000, 0x1000000, 9);
    ASSERT_EQ(f.size(), 21u);
    ASSERT_TRUE(s.setData(f.data(), f.size()));
    EXPECT_EQ(s.config, 0x00520000u);
    EXPECT_EQ(s.info, 2u);
    EXPECT_EQ(s.warning, 0x20000u);
    EXPECT_EQ(s.error, 0x1000000u);
    EXPECT_EQ(s.sessionId, 9);
    // The count is 4 although the frame carries no block; the absent words read as zero.
    EXPECT_EQ(s.extCount, 4);
    EXPECT_EQ(s.ext[0], 0u);

    // Two extension words.
    f = Frame(1, 2, 3, 4, 0, {Word(0x00080000), Word(0x00000020)});
    ASSERT_TRUE(s.setData(f.data(), f.size()));
    EXPECT_EQ(s.ext[0], 0x00080000u);
    EXPECT_EQ(s.ext[1], 0x20u);
    EXPECT_EQ(s.ext[2], 0u);

    // 24 bytes whose byte 20 is 4: the block does not fit, no extension, still a success.
    f = Frame(1, 0, 0, 0, 0, {}, false);
    f.insert(f.end(), {4, 0xAA, 0xBB, 0xCC});
    ASSERT_EQ(f.size(), 24u);
    ASSERT_TRUE(s.setData(f.data(), f.size()));
    EXPECT_EQ(s.ext[0], 0u);

    // Failures leave everything as it was.
    kyvio::KyvHwStatus kept;
    kept.config = 77;
    kept.sessionId = 5;
    std::vector<uint8_t> tooShort = Frame(0, 0, 0, 0, 0);
    tooShort.resize(20);
    f = Frame(1, 1, 1, 1, 1);
    // A session length of 3 instead of 2; badWord has a word length of 17 instead of 16. Each
    // frame has a single defect, so each check is proved by itself.
    f[17] = 3;
    std::vector<uint8_t> badWord = Frame(1, 1, 1, 1, 1);
    badWord[0] = 17;
    for (const auto& bad : {tooShort, f, badWord}) {
        EXPECT_FALSE(kept.setData(bad.data(), bad.size()));
        EXPECT_EQ(kept.config, 77u);
        EXPECT_EQ(kept.sessionId, 5);
    }
    // A size of 30 would be enough for a frame, so the null pointer alone causes the refusal.
    EXPECT_FALSE(kept.setData(nullptr, 30));
}

TEST(LibKyvernStatus, ABadExtensionLengthIsLoggedAndEndsTheList) {
    kyvtest::TempMachineRoot root;
    const std::string file = root.Path() + "/trace.log";
    kyvcore::setLibraryLogLevel(0);
    kyvcore::setLibraryLogPath(file.c_str());
    kyvio::KyvHwStatus s;
    // Six bytes where an extension word has four: setData still succeeds and keeps the main words,
    // but the extension words stay zero.
    std::vector<uint8_t> f = Frame(1, 2, 3, 4, 0, {{1, 2, 3, 4, 5, 6}});
    ASSERT_TRUE(s.setData(f.data(), f.size()));
    for (uint32_t word : s.ext) {
        EXPECT_EQ(word, 0u);
    }
    EXPECT_EQ(s.config, 1u);
    kyvcore::setLibraryLogPath(nullptr);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("> setData: error: extension n°0 length is 6 bytes ("), std::string::npos) << text.str();
}

TEST(LibKyvernStatus, TextForm) {
    // The first 32 characters are four groups of eight: config, info, warning and error. extCount
    // counts the groups after them, a short one included: 0008 gives one word of value 8, not
    // 0x00080000. In the last row four whole words fill the list and the trailing FFFF is ignored.
    const struct {
        const char* text;
        int extCount;
        uint32_t ext0;
    } kCases[] = {
        {"0052000000000002000200000100000A", 0, 0},
        {"0052000000000002000200000100000A00080000", 1, 0x00080000},
        {"0052000000000002000200000100000A0008", 1, 0x0008},
        {"0052000000000002000200000100000A00080000000000200000000100000002FFFF", 4, 0x00080000},
    };
    for (const auto& c : kCases) {
        kyvio::KyvHwStatus s;
        ASSERT_TRUE(s.setDataFromText(c.text, "12", false)) << c.text;
        EXPECT_EQ(s.config, 0x00520000u);
        EXPECT_EQ(s.info, 2u);
        EXPECT_EQ(s.warning, 0x00020000u);
        EXPECT_EQ(s.error, 0x0100000Au);
        EXPECT_EQ(s.extCount, c.extCount) << c.text;
        EXPECT_EQ(s.ext[0], c.ext0) << c.text;
        EXPECT_EQ(s.sessionId, 12);
    }
    kyvio::KyvHwStatus s;
    // A group stops at the first character that is not a hexadecimal digit.
    ASSERT_TRUE(s.setDataFromText("FFFFFFFFzzzzzzzz12G45678000000001", nullptr, false));
    EXPECT_EQ(s.config, 0xFFFFFFFFu);
    EXPECT_EQ(s.info, 0u);
    EXPECT_EQ(s.warning, 0x12u);
    EXPECT_EQ(s.sessionId, 0);
    s.config = 5;
    EXPECT_FALSE(s.setDataFromText("0052000000000002000200000100000", "1", false)); // 31 characters
    EXPECT_FALSE(s.setDataFromText(nullptr, "1", false));
    EXPECT_EQ(s.config, 5u);
}

TEST(LibKyvernStatus, LegacyBits) {
    // Each row sets one old bit and names the one place where it must land: {0, 8, 0, 22} moves
    // config bit 8 to config bit 22. Rows may share a target, as warning bits 30 and 29 both
    // become bit 20, so the conversion cannot be undone.
    const struct {
        int word; // 0..3 the old word
        int from;
        int toWord; // 0..3 new word, 4 ext[0]
        int to;
    } kMoves[] = {
        {0, 31, 4, 30}, {0, 27, 4, 26}, {0, 23, 4, 22}, {0, 21, 4, 20}, {0, 20, 0, 20}, {0, 11, 0, 11},
        {0, 10, 4, 19}, {0, 9, 0, 9},   {0, 8, 0, 22},  {1, 30, 1, 30}, {1, 23, 1, 23}, {1, 19, 1, 19},
        {1, 18, 1, 8},  {1, 14, 1, 14}, {1, 13, 4, 16}, {1, 12, 1, 12}, {2, 30, 2, 20}, {2, 29, 2, 20},
        {2, 26, 2, 26}, {2, 25, 2, 24}, {2, 24, 2, 24}, {2, 16, 2, 16}, {3, 29, 3, 29}, {3, 16, 3, 16},
    };
    for (const auto& m : kMoves) {
        kyvio::KyvHwStatus s;
        uint32_t* words[] = {&s.config, &s.info, &s.warning, &s.error};
        *words[m.word] = 1u << m.from;
        // The conversion must clear this word but leave the count set next to it.
        s.ext[2] = 0xFFFF;
        s.extCount = 3;
        s.convertLegacyBits();
        uint32_t* after[] = {&s.config, &s.info, &s.warning, &s.error, &s.ext[0]};
        for (int w = 0; w < 5; ++w) {
            EXPECT_EQ(*after[w], w == m.toWord ? (1u << m.to) : 0u) << m.word << ":" << m.from << " word " << w;
        }
        EXPECT_EQ(s.ext[2], 0u);
        EXPECT_EQ(s.extCount, 3);
    }
    // Bits the table does not list are dropped.
    kyvio::KyvHwStatus s;
    s.config = 0xFF;
    // 0x1F01 is bits 0 and 8 to 12. Of all the bits set here only info bit 12 has a row, and it
    // keeps its place, which leaves 0x1000.
    s.info = 0x1F01;
    s.error = 0xC000FFFF;
    s.convertLegacyBits();
    EXPECT_EQ(s.config | s.info | s.warning | s.error | s.ext[0], 0x1000u);
    // Through the text form: an old warning bit 25 becomes bit 24, the text's extension words are discarded.
    ASSERT_TRUE(s.setDataFromText("00000000000000000200000000000000FFFFFFFF", "0", true));
    EXPECT_EQ(s.warning, 1u << 24);
    EXPECT_EQ(s.ext[0], 0u);
    EXPECT_EQ(s.extCount, 1);
}

TEST(LibKyvernStatus, Questions) {
    kyvio::KyvHwStatus s;
    EXPECT_TRUE(s.isReady());
    EXPECT_TRUE(s.isFree());
    s.setInfoBits(1u << 1, true);
    EXPECT_FALSE(s.isReady());
    s.setInfoBits(1u << 1, false);
    s.setWarningBits(1u << 17, true);
    EXPECT_TRUE(s.hasWarning());
    EXPECT_FALSE(s.hasError());
    s.setWarningBits(1u << 17, false);
    s.setExtBits(1u << 19, true);
    s.ext[1] = 0x00040000;
    EXPECT_FALSE(s.isReady()); // laminator busy
    s.ext[1] = 0x0800;
    EXPECT_TRUE(s.hasWarning());
    s.ext[1] = 0x08;
    EXPECT_TRUE(s.hasError());
    // Back to zero first, so that the error bit in ext[1] cannot answer for the error word tested
    // next.
    s.ext[1] = 0;
    s.config = 0x40;
    s.error = 0x10000;
    EXPECT_TRUE(s.hasError());
    for (uint16_t session : {0, 1, 2, 9, 10}) {
        s.sessionId = session;
        EXPECT_EQ(s.isPrintSession(), session == 2) << session;
    }
    EXPECT_FALSE(s.refresh(nullptr));
}
