// Magnetic tracks in a document's text: found between the printer's delimiters, with the track's number first.
#include "MagneticText.h"

#include <gtest/gtest.h>

using namespace kyvipp;

TEST(MagneticTextTest, TracksBetweenTheDelimiters) {
    // For a repeated track number the later text wins. Track number 4, an empty text, a line break
    // inside the text and a text of 108 characters give no track. Stored settings can change the
    // delimiters or switch the search off.
    const struct {
        std::string text;
        SettingList stored;
        SettingList tracks;
    } cases[] = {
        {"Name |1KYVERN CARD| and |2123456| end", {}, {{"Track1Data", "KYVERN CARD"}, {"Track2Data", "123456"}}},
        {"|3first| |3second|", {}, {{"Track3Data", "second"}}},
        {"no tracks | here |4x| |1| |2a\nb|", {}, {}},
        {"<1ABC> |1not>", {{"IPipeDefinition", "<>"}}, {{"Track1Data", "ABC"}}},
        {"|1HIDDEN|", {{"GPipeDetection", "OFF"}}, {}},
        {"|1" + std::string(108, 'X') + "|", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MagneticTracksInText(c.text, c.stored), c.tracks) << c.text;
    }
}
