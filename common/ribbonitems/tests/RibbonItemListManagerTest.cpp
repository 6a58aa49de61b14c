/*
 * Checks the ribbon list by loading real files: the shared fixture, edited copies of it and
 * randomly damaged ones. Each test in the class gets a temporary folder, where Write stores a text
 * under one fixed name and returns its path for a RibbonItemListManager. Edited and Field produce
 * a copy with a single change, so a test shows what that change does to loading and lookups. The
 * rule behind most failure checks is that a list loads as a whole or stays empty.
 */
#include "TestPaths.h"
#include "FactoryRibbonItemListManager.h"
#include "RibbonItemListManager.h"

#include "TempMachineRoot.h"
#include "platform/Text.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A fixture that cannot be read gives an empty text here; Edited then reports it, because its
// search finds nothing.
std::string Fixture() {
    std::ifstream file(kyvtest::TestPath("KYV_RIBBONITEMS_FIXTURES") + "/ribbon_list.xml");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The fixture with the first occurrence of from replaced by to.
std::string Edited(const std::string& from, const std::string& to) {
    std::string text = Fixture();
    size_t at = text.find(from);
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value;
    // the check below therefore has to guard the replacement itself.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Builds a complete element, closing tag included, so a search for ribbonID 1 cannot match the
// start of a longer value such as 12. The spelling has to equal the fixture's text exactly.
std::string Field(const std::string& name, const std::string& value) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + value + "</" + name + ">";
}

class RibbonItemList : public ::testing::Test {
protected:
    // Runs before every test, so no test sees a file that another one wrote.
    void SetUp() override { folder_ = kyvtest::MakeTempFolder("kyvribbon."); }
    void TearDown() override { kyvtest::RemoveTree(folder_); }

    std::wstring Write(const std::string& text) {
        std::string path = folder_ + "/ribbons.xml";
        // Truncates, so a second Write in the same test replaces the content behind a path already
        // handed to a list. The stream closes on return, so the text is in the file before the
        // caller can load it.
        std::ofstream file(path, std::ios::trunc);
        file << text;
        return platform::Utf8ToWide(path);
    }

    std::string folder_;
};

} // namespace

TEST_F(RibbonItemList, LoadsTheFixtureAndAnswersLookups) {
    RibbonItemListManager list(
        platform::Utf8ToWide(kyvtest::TestPath("KYV_RIBBONITEMS_FIXTURES") + "/ribbon_list.xml"));
    ASSERT_TRUE(list.Initialize());
    // The second call returns true from the loaded flag without reading again, and the count below
    // stays 3.
    EXPECT_TRUE(list.Initialize());
    EXPECT_EQ(list.GetRibbonItemCount(), 3);

    IRibbonItemManager* colour = list.GetRibbonItem(1);
    ASSERT_NE(colour, nullptr);
    EXPECT_STREQ(colour->GetGpdRibbonCode(), "YMCKO");
    EXPECT_EQ(colour->GetTranslationRibbonID(), "IDS_RIBBON_YMCKO");
    EXPECT_EQ(colour->GetTranslationRange2RibbonID(), "IDS_RANGE_STD");
    EXPECT_EQ(colour->GetSubstituableRibbonID(), 4);
    EXPECT_EQ(colour->GetRibbonRangeTypeID(), 2);
    EXPECT_TRUE(colour->IsRibbonOverlay());
    EXPECT_TRUE(colour->IsRibbonK());
    EXPECT_FALSE(colour->IsRibbonOnlyK());
    EXPECT_EQ(colour->GetDefaultUIDuplexPresetID(), 10);
    EXPECT_EQ(colour->GetUISimplexPresetID(), 11);
    EXPECT_EQ(colour->GetDuplexPresetCount(), 3);
    // A preset is found by its map key, not by its own identifier: key 12 leads to preset 102.
    IDuplexPresetItemManager* preset = colour->GetDuplexPreset(12);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->GetDuplexPresetID(), 102);
    EXPECT_EQ(preset->GetMapKey(), 12);
    EXPECT_STREQ(preset->GetGpdDuplexModeCode(), "DUPLEX_CK");
    EXPECT_EQ(preset->GetDescriptionDuplexPresetID(), "IDS_DPD_COLOR_BLACK");
    EXPECT_EQ(preset->GetVersoVirtualPrinterRibbonID(), 3);
    EXPECT_TRUE(preset->IsDuplexPresetCustom());
    EXPECT_EQ(colour->GetDuplexPreset(99), nullptr);

    IRibbonItemManager* mono = list.GetRibbonItem(3);
    ASSERT_NE(mono, nullptr);
    EXPECT_FALSE(mono->IsRibbonShort()) << "\"True\" is not \"true\"";
    EXPECT_EQ(mono->GetTranslationRange2RibbonID(), "");
    EXPECT_EQ(mono->GetDefaultUIDuplexPresetID(), -1);
    EXPECT_TRUE(list.GetRibbonItem(4)->IsRibbonShort());

    // The identifiers in the fixture are 1, 3 and 4, so 2 falls in a gap and gives null.
    EXPECT_EQ(list.GetRibbonItem(2), nullptr);
    EXPECT_EQ(list.GetRibbonIDByGpdCode("YMCKOK"), 4);
    EXPECT_EQ(list.GetRibbonIDByGpdCode("K_STANDARD"), 3);
    // Codes match whole and by exact case: neither the lower-case form nor "YMCK", a mere prefix
    // of "YMCKO", is found, and 0 stands for no match.
    EXPECT_EQ(list.GetRibbonIDByGpdCode("ymcko"), 0);
    EXPECT_EQ(list.GetRibbonIDByGpdCode("YMCK"), 0);
    EXPECT_EQ(list.GetRibbonIDByGpdCode(nullptr), 0);
}

TEST_F(RibbonItemList, FactoryBuildsAnUnloadedList) {
    auto list = FactoryRibbonItemListManager::Build(Write(Fixture()));
    ASSERT_NE(list, nullptr);
    // Build only stores the path; the count stays 0 until Initialize reads the file.
    EXPECT_EQ(list->GetRibbonItemCount(), 0);
    ASSERT_TRUE(list->Initialize());
    EXPECT_EQ(list->GetRibbonItemCount(), 3);
}

TEST_F(RibbonItemList, ConversionsAndDuplicates) {
    const std::string id1 = Field("ribbonID", "1");
    {
        // Digits are read up to the first other character, so "12abc" becomes 12, and the code
        // index follows the same number.
        RibbonItemListManager list(Write(Edited(id1, Field("ribbonID", "12abc"))));
        ASSERT_TRUE(list.Initialize());
        EXPECT_NE(list.GetRibbonItem(12), nullptr);
        EXPECT_EQ(list.GetRibbonIDByGpdCode("YMCKO"), 12);
    }
    {
        // Text with no leading digits reads as 0 and is accepted as an identifier; the load does
        // not fail.
        RibbonItemListManager list(Write(Edited(id1, Field("ribbonID", "abc"))));
        ASSERT_TRUE(list.Initialize());
        EXPECT_NE(list.GetRibbonItem(0), nullptr);
    }
    {
        // Ribbon 4 given identifier 1: it replaces the first ribbon, whose code no longer leads anywhere.
        RibbonItemListManager list(Write(Edited(Field("ribbonID", "4"), id1)));
        ASSERT_TRUE(list.Initialize());
        EXPECT_EQ(list.GetRibbonItemCount(), 2);
        EXPECT_STREQ(list.GetRibbonItem(1)->GetGpdRibbonCode(), "YMCKOK");
        EXPECT_EQ(list.GetRibbonIDByGpdCode("YMCKOK"), 1);
        EXPECT_EQ(list.GetRibbonIDByGpdCode("YMCKO"), 0);
    }
    {
        // Two ribbons with one code: the first in the file answers.
        RibbonItemListManager list(Write(Edited(Field("gpdRibbonCode", "YMCKOK"), Field("gpdRibbonCode", "YMCKO"))));
        ASSERT_TRUE(list.Initialize());
        EXPECT_EQ(list.GetRibbonIDByGpdCode("YMCKO"), 1);
    }
    {
        // Two presets under one key: one preset, the later one.
        std::string text =
            Edited("<key type=\"String\" version=\"1.0\">11</key>", "<key type=\"String\" version=\"1.0\">10</key>");
        // The keys 10, 11 and 12 become 10, 10 and 12: two entries remain, and key 10 now holds
        // preset 101, the later of the pair.
        RibbonItemListManager list(Write(text));
        ASSERT_TRUE(list.Initialize());
        EXPECT_EQ(list.GetRibbonItem(1)->GetDuplexPresetCount(), 2);
        EXPECT_EQ(list.GetRibbonItem(1)->GetDuplexPreset(10)->GetDuplexPresetID(), 101);
    }
}

TEST_F(RibbonItemList, EmptyListAndEmptyPresetMap) {
    // A list element without items is a valid list, unlike a missing one: loading succeeds with
    // nothing in it.
    RibbonItemListManager empty(Write("<Data><RibbonItemList type=\"List\" version=\"1.0\"/></Data>"));
    ASSERT_TRUE(empty.Initialize());
    EXPECT_EQ(empty.GetRibbonItemCount(), 0);
    EXPECT_EQ(empty.GetRibbonIDByGpdCode(""), 0);

    std::string text = Fixture();
    size_t from = text.find("<duplexPresetItemManagerMap");
    // The end position includes the closing tag, so the whole first map, which belongs to ribbon
    // 1, is swapped for an empty one.
    size_t to = text.find("</duplexPresetItemManagerMap>") + std::string("</duplexPresetItemManagerMap>").size();
    text.replace(from, to - from,
                 "<duplexPresetItemManagerMap type=\"List\" version=\"1.0\"></duplexPresetItemManagerMap>");
    RibbonItemListManager list(Write(text));
    ASSERT_TRUE(list.Initialize());
    EXPECT_EQ(list.GetRibbonItem(1)->GetDuplexPresetCount(), 0);
    EXPECT_EQ(list.GetRibbonItemCount(), 3);
}

TEST_F(RibbonItemList, AnyBadPartFailsTheWholeList) {
    // Edited changes only the first match, so one bad preset or ribbon among intact ones is enough
    // to fail the load. The two codes of 26 characters are one over the limit. The garbage text
    // passes its length of 5 explicitly, since it starts with a null character that would
    // otherwise end it at once.
    const std::pair<const char*, std::string> cases[] = {
        {"no uiSimplexPresetID", Edited(Field("uiSimplexPresetID", "11"), "")},
        {"no duplexPresetItemManagerMap", Edited("<duplexPresetItemManagerMap type=\"List\" version=\"1.0\">",
                                                 "<otherMap type=\"List\" version=\"1.0\">")},
        {"a preset without its custom flag", Edited(Field("duplexPresetCustom", "true"), "")},
        {"a preset of another type", Edited("type=\"DuplexPresetItem\"", "type=\"duplexPresetItem\"")},
        {"a ribbon of another version",
         Edited("type=\"RibbonItem\" version=\"1.0\"", "type=\"RibbonItem\" version=\"2.0\"")},
        {"a map entry that is not a pair", Edited("<item type=\"Pair\"", "<item type=\"List\"")},
        {"a ribbon code of 26 characters",
         Edited(Field("gpdRibbonCode", "YMCKO"), Field("gpdRibbonCode", std::string(26, 'Y')))},
        {"a duplex code of 26 characters",
         Edited(Field("gpdDuplexModeCode", "DUPLEX_CC"), Field("gpdDuplexModeCode", std::string(26, 'D')))},
        {"a field of another type",
         Edited(Field("ribbonK", "true"), "<ribbonK type=\"Text\" version=\"1.0\">true</ribbonK>")},
        {"no RibbonItemList", Edited("<RibbonItemList type", "<RibbonList type")},
        {"text cut in the middle", Fixture().substr(0, Fixture().size() / 2)},
        {"empty file", ""},
        {"binary garbage", std::string("\x00\xff<\x01>", 5)},
    };
    for (const auto& c : cases) {
        RibbonItemListManager list(Write(c.second));
        EXPECT_FALSE(list.Initialize()) << c.first;
        // Load moves its maps into the members only after everything has been read, so a failure
        // leaves the list as empty as before the call.
        EXPECT_EQ(list.GetRibbonItemCount(), 0) << c.first;
        EXPECT_EQ(list.GetRibbonItem(1), nullptr) << c.first;
        EXPECT_EQ(list.GetRibbonIDByGpdCode("YMCKO"), 0) << c.first;
    }
    // A file that does not open is reported as a failed load, not as an empty list.
    RibbonItemListManager missing(platform::Utf8ToWide(folder_ + "/absent.xml"));
    EXPECT_FALSE(missing.Initialize());
}

// The loaded flag is set only after a successful Load, which is what makes a retry on the same
// object possible.
TEST_F(RibbonItemList, InitializeAfterAFailedLoadReadsTheFileAgain) {
    std::wstring path = Write("<Data><broken</Data>");
    RibbonItemListManager list(path);
    EXPECT_FALSE(list.Initialize());
    Write(Fixture());
    EXPECT_TRUE(list.Initialize());
    EXPECT_EQ(list.GetRibbonItemCount(), 3);
    // Once loaded, the file is not read again.
    Write("");
    EXPECT_TRUE(list.Initialize());
    EXPECT_EQ(list.GetRibbonItemCount(), 3);
}

TEST_F(RibbonItemList, BackslashesInThePathAreAccepted) {
    // The file is written under the normal path; only the path given to the list has its slashes
    // turned round, so loading works only if the list normalises it.
    Write(Fixture());
    std::string path = folder_ + "/ribbons.xml";
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    RibbonItemListManager list(platform::Utf8ToWide(path));
    EXPECT_TRUE(list.Initialize());
}

// Ribbon lists damaged at random either load or fail as a whole; none may crash.
TEST_F(RibbonItemList, DamagedFilesNeverCrash) {
    const std::string original = Fixture();
    const char damage[] = "<>/&;\"'=!-x0 \n";
    // The fixed seed makes every run damage the same texts, so a failing round can be repeated.
    // The multiplication wraps around, which is well defined for unsigned numbers.
    uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after few steps, so they are dropped before the
        // remainders below are taken.
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        std::string text = original;
        for (int c = 0; c < 3; ++c) {
            // Taken from the current size each time, because an earlier erasure may have shortened
            // the text.
            size_t at = next() % text.size();
            if (next() % 4 == 0) {
                // Removes 1 to 40 characters; erase stops at the end of the text when fewer are
                // left.
                text.erase(at, 1 + next() % 40);
            } else {
                // The size less one keeps the array's terminating null out of the choice.
                text[at] = damage[next() % (sizeof(damage) - 1)];
            }
        }
        RibbonItemListManager list(Write(text));
        if (list.Initialize()) {
            // A damaged text that still loads may hold fewer ribbons: if identifiers 1 and 3 both
            // turn into 0, one replaces the other and 2 remain.
            EXPECT_LE(list.GetRibbonItemCount(), 3);
        } else {
            EXPECT_EQ(list.GetRibbonItemCount(), 0);
        }
    }
}
