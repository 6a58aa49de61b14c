// The page description reader, the XML data files and the settings translation helper.
#include "PageUIItemDeserializer.h"
#include "PagesTestSupport.h"
#include "SettingsTranslationHelperManager.h"
#include "XmlDataFile.h"

#include <gtest/gtest.h>

using namespace pagestest;

namespace {

// Writes the text to Model.xml in a temporary folder, reads it back and owns the pages that come
// out, so a test can stop at a failed ASSERT without leaking them.
struct ReadPages {
    explicit ReadPages(const std::string& text) {
        WriteFile(dir.filePath("Model.xml"), text);
        ok = ReadPageUIItemList(QStringLiteral("PageUIItemList"), pages, dir.filePath("Model.xml"));
    }
    ~ReadPages() { qDeleteAll(pages); }
    QTemporaryDir dir;
    QList<IPageUIItemManager*> pages;
    bool ok = false;
};

// In order: factory type, type, file, container, host container, sheet parameters, behaviours. The
// empty fifth argument is why HasHostContainer is expected to be false below.
const std::string kOneSheet = Sheet("sheetui04", "combobox01", "CoreSheetUI.dll", "Box", "", {{"textID", "T1"}},
                                    Behavior("CoreBehavior.dll", {{"SettingKey", "Orientation"}}));

TEST(PageDescription, ReadsPagesSheetsAndBehavioursInFileOrder) {
    // Page 3 stands before page 1 so that a reader sorting by ID would fail. The second page
    // overrides two fields with values that cannot be used as written: "True" and "abc".
    ReadPages read(Description(Page(3, kOneSheet) + Page(1, "", {{"hasFixedSize", "True"}, {"minWidth", "abc"}})));
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.pages.size(), 2);
    IPageUIItemManager* first = read.pages.at(0);
    EXPECT_EQ(first->GetPageID(), 3);
    EXPECT_EQ(first->GetTitleBgImageIDRtL(), "TitleBgRtL");
    EXPECT_EQ(first->GetMinHostHeight(), 380);
    EXPECT_TRUE(first->GetHasFixedSize());
    ASSERT_EQ(first->GetSheetUIItemList()->size(), 1);
    ISheetUIItemManager* sheet = first->GetSheetUIItemList()->first();
    EXPECT_EQ(sheet->GetFactoryType(), "sheetui04");
    EXPECT_EQ(sheet->GetType(), "combobox01");
    EXPECT_EQ(sheet->GetContainerID(), "Box");
    EXPECT_FALSE(sheet->HasHostContainer());
    ASSERT_EQ(sheet->GetBehaviorItemList()->size(), 1);
    EXPECT_EQ(sheet->GetBehaviorItemList()->first()->GetParamValues(), QStringList{"Orientation"});
    // Only the exact "true" is a flag; a non-number is 0.
    EXPECT_FALSE(read.pages.at(1)->GetHasFixedSize());
    EXPECT_EQ(read.pages.at(1)->GetMinWidth(), 0);
}

TEST(PageDescription, ParametersComeOutByNameWithTheLastDuplicateWinning) {
    // The input is b=1, a=2, b=3. The second b replaces the first, and the names come out sorted,
    // giving a=2 and b=3.
    ReadPages read(Description(Page(1, "", {}, {{"b", "1"}, {"a", "2"}, {"b", "3"}})));
    ASSERT_EQ(read.pages.size(), 1);
    EXPECT_EQ(read.pages.first()->GetParamNames(), (QStringList{"a", "b"}));
    EXPECT_EQ(read.pages.first()->GetParamValues(), (QStringList{"2", "3"}));
}

TEST(PageDescription, OneBadElementDiscardsTheWholeList) {
    // Each text breaks the description at another level: a page field, a sheet item with version
    // 1.1 and no content, a behaviour item that has only its type, a list declared as a Map, and a
    // document that ends before its closing tags.
    const std::string cases[] = {
        Description(Page(1, "") + Page(2, "", {{"iconID", "-"}}) + Page(3, "")), // a page lacking iconID
        Description(Page(1, "<item type=\"SheetUIItem\" version=\"1.1\"></item>")),
        Description(Page(1, Sheet("sheetui01", "test", "f", "", "", {},
                                  "<behaviorItemList type=\"List\" version=\"1.0\"><item type=\"BehaviorItem\" "
                                  "version=\"1.0\">" +
                                      Str("type", "t") + "</item></behaviorItemList>"))),
        "<Model><PageUIItemList type=\"Map\" version=\"1.0\"></PageUIItemList></Model>",
        "<Model><PageUIItemList type=\"List\" version=\"1.0\">",
    };
    for (const std::string& text : cases) {
        ReadPages read(text);
        EXPECT_FALSE(read.ok) << text;
        // In the first case page 1 is complete and precedes the bad page, so an empty list shows
        // that pages already read are dropped as well.
        EXPECT_TRUE(read.pages.isEmpty()) << text;
    }
}

TEST(PageDescription, FieldOrderAndOtherElementsDoNotMatter) {
    // The fields are given with pageID last, an unknown note element comes first and there is no
    // sheet list at all. The reader must find fields by name, skip what it does not know and leave
    // the sheet list empty.
    const std::string page = "<item type=\"PageUIItem\" version=\"1.0\"><note>x</note>" + Str("minHostHeight", "7") +
                             Str("defaultSheetUIHasFixedSize", "false") + Str("defaultSheetUIMinWidth", "300") +
                             Str("hasFixedSize", "true") + Str("minWidth", "500") + Str("descriptionID", "D") +
                             Str("iconID", "I") + Str("titleBgImageIDRtL", "R") + Str("titleBgImageID", "B") +
                             Str("pageID", "9") + "</item>";
    ReadPages read(Description(page + "<other/>"));
    ASSERT_EQ(read.pages.size(), 1);
    EXPECT_EQ(read.pages.first()->GetPageID(), 9);
    EXPECT_EQ(read.pages.first()->GetMinWidth(), 500);
    EXPECT_EQ(read.pages.first()->GetDefaultSheetUIMinWidth(), 300);
    EXPECT_FALSE(read.pages.first()->GetDefaultSheetUIHasFixedSize());
    EXPECT_TRUE(read.pages.first()->GetSheetUIItemList()->isEmpty());
}

TEST(PageDescription, MissingFileGivesFalse) {
    QList<IPageUIItemManager*> pages;
    EXPECT_FALSE(ReadPageUIItemList(QStringLiteral("PageUIItemList"), pages, QStringLiteral("/nonexistent/Model.xml")));
}

TEST(XmlDataFileHelpers, ListItemsSlashesAndLineBreaks) {
    // Empty pieces count, so "c" sits at index 2, not 1. An index past the end or below zero also
    // gives an empty string, which a caller cannot tell from an empty piece.
    EXPECT_EQ(GetListItem("a;;c", 0), "a");
    EXPECT_EQ(GetListItem("a;;c", 1), "");
    EXPECT_EQ(GetListItem("a;;c", 2), "c");
    EXPECT_EQ(GetListItem("a;;c", 3), "");
    EXPECT_EQ(GetListItem("a;;c", -1), "");
    EXPECT_EQ(ToForwardSlashes("C:\\a\\b.png"), "C:/a/b.png");
    // The argument holds a backslash followed by the letter n, two characters, which become one
    // real line break.
    EXPECT_EQ(ReplaceEscapedNewLines("one\\ntwo"), "one\ntwo");
}

TEST(XmlDataFileHelpers, DataMapKeepsOnlyTwoPartPieces) {
    QTemporaryDir dir;
    // Commas separate the pieces and a colon splits each one. "junk" has one part and "1:2:3" has
    // three, so both are dropped, and key 1 keeps "One" instead of becoming "2".
    WriteFile(dir.filePath("map.xml"), "<Config><Data name=\"K\"><Value>1:One,2:Two,junk,1:2:3</Value></Data>"
                                       "<Data name=\"NoValue\"><Other>x</Other></Data>"
                                       "<Data name=\"Lines\"><Value>a\\nb</Value></Data></Config>");
    QMap<QString, QMap<QString, QString>*> mappings;
    ASSERT_TRUE(ReadXmlDataMap(dir.filePath("map.xml"), mappings));
    ASSERT_TRUE(mappings.contains("K"));
    EXPECT_EQ(*mappings.value("K"), (QMap<QString, QString>{{"1", "One"}, {"2", "Two"}}));
    EXPECT_FALSE(mappings.contains("NoValue"));
    // The flat reader takes the same file but leaves each value as one string, turning only the
    // written line breaks into real ones.
    QMap<QString, QString> flat;
    EXPECT_TRUE(ReadXmlDataFile(dir.filePath("map.xml"), flat));
    EXPECT_EQ(flat.value("Lines"), "a\nb");
    // The inner maps are allocated by the reader and belong to the caller.
    qDeleteAll(mappings);
    // The second Data element is never closed, so the error comes after one complete entry.
    WriteFile(dir.filePath("bad.xml"), "<Config><Data name=\"K\"><Value>1:A</Value></Data><Data>");
    flat.clear();
    EXPECT_FALSE(ReadXmlDataFile(dir.filePath("bad.xml"), flat));
    EXPECT_EQ(flat.value("K"), "1:A"); // entries before the error stay
}

TEST(SettingsTranslationHelper, AnswersFieldsOfTheMappingTable) {
    QTemporaryDir dir;
    // Commas separate the entries, a colon parts the key from its texts, and semicolons part the
    // texts. The odd entries probe the edges: "5:" has no text, ":X" has an empty key, "nocolon"
    // and "1:2:3" are no pairs, and " 7" begins with a blank.
    WriteFile(dir.filePath("TransIDModel.xml"),
              "<Config><Data name=\"Key\"><Value>1:TXT_A;TXT_B,2:TXT_C,5:,:X,1:2:3,nocolon, 7:S,8:a;;b</Value>"
              "</Data></Config>");
    coreservicestest::TestLogger logger;
    std::unique_ptr<SettingsTranslationHelperManager> helper(
        FactorySettingsTranslationHelperManager::Build(&logger, dir.filePath("TransIDModel.xml")));
    EXPECT_EQ(helper->GetTranslation("Key", "1", 0), ""); // not loaded yet
    ASSERT_TRUE(helper->Initialize());
    struct Case {
        const char* mapping;
        const char* value;
        int index;
        const char* expected;
    };
    // Keys are compared exactly: "7" finds nothing because the blank in " 7" belongs to the key.
    // Key 1 still answers TXT_A, as "1:2:3" was dropped. "8" holds a;;b, so index 1 is empty and
    // index 2 is "b". Unknown mappings, unknown keys and indexes out of range all give an empty
    // string.
    const Case cases[] = {
        {"Key", "1", 0, "TXT_A"}, {"Key", "1", 1, "TXT_B"}, {"Key", "2", 0, "TXT_C"}, {"Key", "2", 1, ""},
        {"Key", "3", 0, ""},      {"Key", "5", 0, ""},      {"Key", "", 0, "X"},      {"Key", "7", 0, ""},
        {"Key", " 7", 0, "S"},    {"Key", "8", 1, ""},      {"Key", "8", 2, "b"},     {"Key", "1", -1, ""},
        {"Other", "1", 0, ""},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(helper->GetTranslation(each.mapping, each.value, each.index), each.expected)
            << each.mapping << " " << each.value << " " << each.index;
    }
    // A second Initialize does not read the file again.
    QFile::remove(dir.filePath("TransIDModel.xml"));
    EXPECT_TRUE(helper->Initialize());
    EXPECT_EQ(helper->GetTranslation("Key", "1", 0), "TXT_A");
    EXPECT_TRUE(logger.Has("[INFO   ] [SettingsTranslationHelperManager] [Initialize] [pass] "
                           "{SettingsTranslationHelperManager::Initialize}"));
}

TEST(SettingsTranslationHelper, MissingFileFailsAndAnswersNothing) {
    // A null logger is allowed: Initialize must report failure by its return value alone, and a
    // lookup after that still answers with an empty string.
    std::unique_ptr<SettingsTranslationHelperManager> helper(
        FactorySettingsTranslationHelperManager::Build(nullptr, QStringLiteral("/nonexistent/TransIDModel.xml")));
    EXPECT_FALSE(helper->Initialize());
    EXPECT_EQ(helper->GetTranslation("Key", "1", 0), "");
    std::unique_ptr<SettingsTranslationHelperManager> empty(
        FactorySettingsTranslationHelperManager::Build(nullptr, ""));
    EXPECT_FALSE(empty->Initialize());
}

} // namespace
