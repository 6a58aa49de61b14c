#include "Utility/DataMap.h"

#include "TempMachineRoot.h"
#include "TestSupport.h"
#include "Utility/TextUtility.h"

#include <gtest/gtest.h>

#include <cmath>

using quillontest::WriteFile;
using utility::DataMapW;

namespace {

class QuillonSvcDataMap : public ::testing::Test {
protected:
    void SetUp() override { folder_ = kyvtest::MakeTempFolder("quillondat."); }
    void TearDown() override { kyvtest::RemoveTree(folder_); }

    std::u16string Write(const std::string& text) {
        const std::string path = folder_ + "/settings.dat";
        WriteFile(path, text);
        return utility::ToWideString(path);
    }

    std::string folder_;
};

} // namespace

// The walk over the indented files: first word of "name", empty values read as the following white space,
// overwrites, and the entries the walk cannot reach.
TEST_F(QuillonSvcDataMap, ReadsTheIndentedFormatAsItsReaderWalksIt) {
    const std::string text = "<?xml version=\"1.0\"?>\n"
                             "<Root>\n"
                             "\t<Data name=\"SvcName other words\">\n\t\t<Value>QuillonSvc</Value>\n\t</Data>\n"
                             "\t<Data name=\"Empty\">\n\t\t<Value></Value>\n\t</Data>\n"
                             "\t<Data name=\"SelfClosed\">\n\t\t<Value/>\n\t</Data>\n"
                             "\t<Data name=\"Twice\">\n\t\t<Value>first</Value>\n\t</Data>\n"
                             "\t<Data name=\"Twice\">\n\t\t<Value>second</Value>\n\t</Data>\n"
                             "\t<Data name=\"Compact\"><Value>lost</Value></Data>\n"
                             "\t<Data name=\"NoValue\">\n\t\t<Other>x</Other>\n\t</Data>\n"
                             "\t<Group>\n\t\t<Data name=\"Nested\">\n\t\t\t<Value>deep &amp; escaped</Value>\n"
                             "\t\t</Data>\n\t</Group>\n"
                             "\t<Data name=\"Unicode\">\n\t\t<Value>K\xC3\xBCvern</Value>\n\t</Data>\n"
                             "</Root>\n";
    DataMapW map;
    ASSERT_TRUE(utility::LoadDataMapW(Write(text), &map));
    EXPECT_EQ(map[u"SvcName"], u"QuillonSvc");
    EXPECT_EQ(map[u"Empty"], u"\n\t");
    EXPECT_EQ(map[u"SelfClosed"], u"\n\t");
    EXPECT_EQ(map[u"Twice"], u"second");
    EXPECT_EQ(map[u"Nested"], u"deep & escaped");
    EXPECT_EQ(map[u"Unicode"], u"K\u00FCvern");
    EXPECT_EQ(map.count(u"Compact"), 0u);
    EXPECT_EQ(map.count(u"NoValue"), 0u);
}

TEST_F(QuillonSvcDataMap, MissingOrMalformedFileLeavesTheMapUnchanged) {
    DataMapW map = {{u"Kept", u"yes"}};
    EXPECT_FALSE(utility::LoadDataMapW(utility::ToWideString(folder_ + "/absent.dat"), &map));
    EXPECT_FALSE(utility::LoadDataMapW(Write("<Root>\n\t<Data name=\"A\">\n\t\t<Value>1</Value>\n</Root>"), &map));
    EXPECT_EQ(map, (DataMapW{{u"Kept", u"yes"}}));

    // A good file adds to what the map holds.
    ASSERT_TRUE(utility::LoadDataMapW(Write(quillontest::SettingsFileText({{"A", "1"}})), &map));
    EXPECT_EQ(map, (DataMapW{{u"A", u"1"}, {u"Kept", u"yes"}}));
}

TEST_F(QuillonSvcDataMap, MessageFileVariantKeysByNumber) {
    const std::u16string path = Write(quillontest::SettingsFileText(
        {{"12", "Ribbon ended"}, {"7 extra", "Cover open"}, {"-3", "Negative"}, {"word", "skipped"}, {"", "none"}}));
    utility::DataMap map;
    ASSERT_TRUE(utility::LoadDataMap(&map, path));
    EXPECT_EQ(map, (utility::DataMap{{-3, "Negative"}, {7, "Cover open"}, {12, "Ribbon ended"}}));
    EXPECT_EQ(utility::GetDataMapValue(map, 12), u"Ribbon ended");
    EXPECT_EQ(utility::GetDataMapValue(map, 99), u"");
}

// What the document model makes of text: adjacent character data is one text node, a comment or a CDATA section
// ends it (the section itself is not walked), and an encoding beyond the parser's own is read through its table.
TEST_F(QuillonSvcDataMap, TextNodesAndEncodingsAsTheDocumentModelHasThem) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                             "<Root>\n"
                             "\t<Data name=\"Commented\">\n\t\t<Value>before<!-- note -->after</Value>\n\t</Data>\n"
                             "\t<Data name=\"Cdata\">\n\t\t<Value><![CDATA[hidden]]>shown</Value>\n\t</Data>\n"
                             "\t<Data name=\"Joined\">\n\t\t<Value>a &lt; b &#x41;</Value>\n\t</Data>\n"
                             "\t<Data name=\"Element\">\n\t\t<Value><Inner>x</Inner></Value>\n\t</Data>\n"
                             "\t<Data name=\"Euro\">\n\t\t<Value>\x80 5</Value>\n\t</Data>\n"
                             "</Root>\n";
    DataMapW map;
    ASSERT_TRUE(utility::LoadDataMapW(Write(text), &map));
    EXPECT_EQ(map, (DataMapW{{u"Commented", u"before"},
                             {u"Cdata", u"shown"},
                             {u"Joined", u"a < b A"},
                             {u"Element", u""},
                             {u"Euro", u"\u20AC 5"}}));
}

// A large file is handed to the parser once, in chunks that grow, so reading it costs its size and not its
// size squared (the parser scans an unfinished token again with every chunk). The entry behind a long
// comment is still found; a stop request ends the read.
TEST_F(QuillonSvcDataMap, LargeFileIsReadInOnePassAndAStopEndsTheRead) {
    const std::string settings = quillontest::SettingsFileText({{"Behind", "found"}});
    const size_t rootEnd = settings.find('>', settings.find("<QuillonSvc")) + 1;
    for (size_t mebibytes : {1u, 8u}) {
        std::string text = settings;
        text.insert(rootEnd, "<!--" + std::string(mebibytes << 20, 'c') + "-->");
        const std::u16string path = Write(text);

        utility::DataFileRead read;
        DataMapW map;
        ASSERT_TRUE(utility::LoadDataMapW(path, &map, &read)) << mebibytes;
        EXPECT_EQ(map, (DataMapW{{u"Behind", u"found"}})) << mebibytes;
        EXPECT_EQ(read.bytesParsed, text.size()) << mebibytes;
        // 64 KiB, then twice as much each time: the number of chunks grows with the logarithm of the size.
        const size_t chunksBound = 2 + static_cast<size_t>(std::ceil(std::log2(text.size() / 65536.0)));
        EXPECT_LE(read.parseCalls, chunksBound) << mebibytes;
        EXPECT_FALSE(read.stopped);

        int asked = 0;
        utility::DataFileRead stopping;
        stopping.stopRequested = [&asked] { return ++asked == 3; };
        DataMapW untouched = {{u"Kept", u"yes"}};
        EXPECT_FALSE(utility::LoadDataMapW(path, &untouched, &stopping)) << mebibytes;
        EXPECT_TRUE(stopping.stopped);
        EXPECT_EQ(stopping.parseCalls, 2u);
        EXPECT_EQ(untouched, (DataMapW{{u"Kept", u"yes"}}));
    }
}
