#include "Utility/DataMap.h"

#include "TempMachineRoot.h"
#include "TestSupport.h"
#include "Utility/TextUtility.h"

#include <gtest/gtest.h>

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
