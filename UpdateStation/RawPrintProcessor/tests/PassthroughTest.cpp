/*
 * Checks the bytes that two command sources put into a print job's queue: option text holding
 * printer commands, and magnetic track data. A test builds a ConversionRig, sets its features or
 * document options, runs the function under test on the rig's converter and compares a slot with
 * the expected entries, given as bytes, order and flag. A fresh rig starts a new scenario, so
 * entries of one do not count in another. Tests that also read the trace first create a
 * ProcessorRoot with the switch at 1. The parser is additionally driven by hand, without a
 * converter.
 */
#include "ConversionRig.h"
#include "ProcessorTestSupport.h"

#include "kyvprn/processor/raw/input/PassthroughOptionsParser.h"

#include <gtest/gtest.h>

using namespace kyvprn::processor::raw;
using rawtest::ConversionRig;
using Entry = rawtest::ConversionRig::Entry;

namespace {

// Gives the form in which update queues a command: ESC in front, CR behind, so "abc" becomes 5
// bytes.
std::string esc(const std::string& command) {
    return "\x1b" + command + "\r";
}

// The bracket block before a command picks slot, order and flag. A command without a block goes to
// slot 7 with order 0 and flag 0, and in "[FH,10,O]one|two" the block covers "one" alone: "two" is
// back in slot 7. Names and flag letters match in either case, blanks around the parts are
// dropped, and an order keeps its low 16 bits, so 70000 is queued as 4464. A malformed or unknown
// block queues nothing in the slot looked at.
TEST(RawPassthrough, CommandsGoToTheSlotsTheirBlocksName) {
    rawtest::ProcessorRoot root(1);
    struct Case {
        const char* text;
        int slot;
        std::vector<Entry> entries;
    } cases[] = {
        {"abc", 7, {{esc("abc"), 0, 0}}},
        {"[ft , 5 , o ] abc", 4, {{esc("abc"), 5, 1}}},
        {"  [dt,7]  x y  |", 8, {{esc("x y"), 7, 0}}},
        {"[CH]one", 1, {{esc("one"), 0, 0}}},
        {"[BH,,A]one", 0, {}}, // an order must have digits or nothing before ','
        {"[XY]abc|def", 7, {}},
        {"[FH,10,O]one|two", 3, {{esc("one"), 10, 1}}},
        {"[FH,10,O]one|two", 7, {{esc("two"), 0, 0}}},
        {"[BT,70000,a]z", 6, {{esc("z"), 70000 & 0xFFFF, 0}}},
        {"[FT,1,Q]z", 4, {}},
        {"[FT,1", 4, {}},
    };
    for (const auto& c : cases) {
        ConversionRig rig(0);
        gpd_feature_passthrough::update(rig.converter.get(), c.text);
        EXPECT_EQ(rig.slot(c.slot), c.entries) << c.text << " slot " << c.slot;
    }
    // The log is searched once the whole table has run, so these lines show that both endings
    // occurred somewhere in it, not which case caused them.
    EXPECT_TRUE(root.logged("[RAWPROCESSOR] [PassthroughOptionsParser::next] [End of parsing (location)]"));
    EXPECT_TRUE(root.logged("[RAWPROCESSOR] [PassthroughOptionsParser::next] [End of parsing (trim esc cmd)]"));

    // XY ends the parsing: neither its command nor the ones after it are queued anywhere.
    ConversionRig rig(0);
    gpd_feature_passthrough::update(rig.converter.get(), "a|[XY]b|c");
    EXPECT_EQ(rig.slot(7), (std::vector<Entry>{{esc("a"), 0, 0}}));
    // Adding up slots 0 to 8 shows that "b" and "c" did not land in a slot other than the one
    // compared above.
    size_t queued = 0;
    for (int i = 0; i < 9; ++i) {
        queued += rig.slot(i).size();
    }
    EXPECT_EQ(queued, 1u);
}

// Drives the parser directly: begin takes a pointer and a length and refuses null even with length
// 3, then next moves on one command at a time. The command comes back trimmed and bare; ESC and CR
// appear only in what update queues. Once next has returned false, getCommand is null.
TEST(RawPassthrough, ParserReportsEachCommand) {
    input::PassthroughOptionsParser parser;
    EXPECT_FALSE(parser.begin(nullptr, 3));
    const std::string text = "[bh , 12]  first |[DT]second";
    ASSERT_TRUE(parser.begin(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size())));
    ASSERT_TRUE(parser.next());
    EXPECT_EQ(parser.getLocation(), 4);
    EXPECT_EQ(parser.getOrder(), 12);
    EXPECT_EQ(parser.getFlag(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parser.getCommand()), parser.getCommandLength()), "first");
    ASSERT_TRUE(parser.next());
    EXPECT_EQ(parser.getLocation(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parser.getCommand()), parser.getCommandLength()), "second");
    EXPECT_FALSE(parser.next());
    EXPECT_EQ(parser.getCommand(), nullptr);
}

TEST(RawMagneticTracks, StandardFamilySection) {
    ConversionRig rig(0);
    rig.features.values["Track2Data"] = "12345";
    gpd_feature_trackXdata::addKyvMagData(rig.converter.get());
    // The three entries must print as opening tag, commands, closing tag, which the falling orders
    // 8001, 8000 and 7999 express. Size is 23 here: 12 bytes of track command plus 11, the length
    // of the Psync;7;0 command behind the tag. The literals are split after \x1b because the D of
    // "Dm" would otherwise be read as another hex digit.
    EXPECT_EQ(rig.slot(3), (std::vector<Entry>{{"\x1bPsync;7;1\r<MAG Size=23>\x1bPsync;7;0\r", 8001, 1},
                                               {"\x1b"
                                                "Dm;2;12345\r",
                                                8000, 1},
                                               {"</MAG>", 7999, 1}}));
    // Three tracks, in track order; none at all queues nothing.
    ConversionRig all(0);
    // The percent signs must come out unchanged, so track data may not be used as a format string.
    // The commands take 9 + 8 + 11 = 28 bytes, and with the same 11 added the tag says 39.
    all.features.values = {{"Track1Data", "AB"}, {"Track2Data", "1"}, {"Track3Data", "%s%n"}};
    gpd_feature_trackXdata::addKyvMagData(all.converter.get());
    ASSERT_EQ(all.slot(3).size(), 3u);
    EXPECT_EQ(all.slot(3)[1].bytes, "\x1b"
                                    "Dm;1;AB\r\x1b"
                                    "Dm;2;1\r\x1b"
                                    "Dm;3;%s%n\r");
    EXPECT_EQ(all.slot(3)[0].bytes, "\x1bPsync;7;1\r<MAG Size=39>\x1bPsync;7;0\r");
    ConversionRig none(0);
    gpd_feature_trackXdata::addKyvMagData(none.converter.get());
    EXPECT_TRUE(none.slot(3).empty());
    // The commands are cut to the job's buffer.
    ConversionRig small(0);
    // Uncut, the command would be 15 bytes; the first 8 remain, ending in "AB" without the CR. The
    // tags around it are still queued.
    small.features.bufferSize = 8;
    small.features.values["Track1Data"] = "ABCDEFGH";
    gpd_feature_trackXdata::addKyvMagData(small.converter.get());
    ASSERT_EQ(small.slot(3).size(), 3u);
    EXPECT_EQ(small.slot(3)[1].bytes, "\x1b"
                                      "Dm;1;AB");
}

TEST(RawMagneticTracks, LunetraIsoAndJisSections) {
    rawtest::ProcessorRoot root(1);
    // The sixth byte counts what follows it: ESC, "M0,3." and "ABC" make 9. The length 15 is
    // passed to std::string because the block contains zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(gpd_feature_trackXdata::makeLunMagBlock('0', "ABC"), std::string("\x1cP\0\0\0\x09\x1bM0,3.ABC", 15));
    // With 247 characters the counted part is 2 + 1 + 1 + 3 + 1 + 247 = 255, the most one byte can
    // hold. One character more would need 256, and the result is an empty string.
    EXPECT_EQ(gpd_feature_trackXdata::makeLunMagBlock('2', std::string(248, '1')), "");
    EXPECT_EQ(gpd_feature_trackXdata::makeLunMagBlock('2', std::string(247, '1')).size(), 6u + 2 + 1 + 1 + 3 + 1 + 247);

    ConversionRig rig(1);
    // Options 52, 53 and 54 choose the encoding of tracks 1, 2 and 3. Track 2 has data but no
    // valid encoding, so "99" appears in neither section. The number after "B," is the block's
    // length: 15 for ISO, 14 for JIS.
    rig.features.values = {{"Track1Data", "ABC"}, {"Track2Data", "99"}, {"Track3Data", "XY"}};
    rig.document.setOption(52, 1); // ISO1
    rig.document.setOption(53, 1); // not an encoding of track 2
    rig.document.setOption(54, 8); // JIS1
    gpd_feature_trackXdata::addLunMagData(rig.converter.get());
    const std::string iso = std::string("B,15,\x1cP\0\0\0\x09\x1bM0,3.ABC\n", 21);
    const std::string jis = std::string("B,14,\x1cP\0\0\0\x08\x1bM4,2.XY\n", 20);
    EXPECT_EQ(rig.slot(4), (std::vector<Entry>{{"D,MAG_JIS_BEGIN\n", 14111, 0},
                                               {jis, 14110, 1},
                                               {"D,MAG_JIS_END\n", 14109, 0},
                                               {"D,MAG_ISO_BEGIN\n", 14101, 0},
                                               {iso, 14100, 1},
                                               {"D,MAG_ISO_END\n", 14099, 0}}));

    // A track over 247 bytes is skipped with a warning; the others still go.
    ConversionRig longTrack(1);
    longTrack.features.values = {{"Track1Data", std::string(300, 'L')}, {"Track2Data", "42"}};
    longTrack.document.setOption(52, 1);
    longTrack.document.setOption(53, 2);
    gpd_feature_trackXdata::addLunMagData(longTrack.converter.get());
    ASSERT_EQ(longTrack.slot(4).size(), 3u);
    EXPECT_EQ(longTrack.slot(4)[1].bytes, std::string("B,14,\x1cP\0\0\0\x08\x1bM2,2.42\n", 20));
    EXPECT_TRUE(root.logged("[WARNING - Track 1 skipped (length:300)]"));
}

} // namespace
