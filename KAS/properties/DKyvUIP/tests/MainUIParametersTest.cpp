// The main-UI description and its behaviour items, read from text.
#include "BehaviorItemDeserializer.h"
#include "IBehaviorItemManager.h"
#include "ServiceItemDeserializer.h"
#include "DescriptionText.h"
#include "MainUIParametersDeserializer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace descriptiontext;

// The name passed here is the element looked for beneath the document's root, not the root itself.
// The result is null when no record can be built, so callers check it before use.
std::unique_ptr<MainUIParameters> Read(const std::string& text) {
    std::istringstream in(text);
    return serialization::MainUIParametersDeserializer().DeserializeFromStream("MainUIParameters", in);
}

TEST(MainUIParametersTest, ACompleteDescriptionInAnyOrderGivesEveryField) {
    // A second "baseUIWidth" after the first is ignored.
    auto record = Read(Document(CompleteFields(), Str("baseUIWidth", "700")));
    // ASSERT leaves the test at once, because the lines below dereference the record.
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(700, record->GetBaseUIWidth());
    EXPECT_EQ(560, record->GetBaseUIHeight());
    EXPECT_FALSE(record->GetIsFixedMinResManaged());
    EXPECT_TRUE(record->GetBaseUIHasFixedSize());
    EXPECT_EQ("1", record->GetBaseUIBgImageID());
    EXPECT_EQ("2", record->GetBaseUIBgImageIDRtL());
    EXPECT_EQ("101", record->GetBaseUITextID1());
    EXPECT_EQ("109", record->GetBaseUITextID9());
    EXPECT_EQ("#202020", record->GetDefaultTextColor());
    // The behaviour items are nested elements of their own inside the description, each with its
    // own type and file, so these lines also show that the inner reading fills the right slot.
    EXPECT_EQ("singlesettingmgr", record->GetBaseUIBehaviorItem1()->GetType());
    EXPECT_EQ("singlesettingntf", record->GetBaseUINtfBehaviorItem1()->GetType());
    EXPECT_EQ(QStringList{"NotificationType"}, record->GetBaseUINtfBehaviorItem1()->GetParamNames());
    EXPECT_EQ("info01", record->GetBaseUIBehaviorItem2()->GetType());
    EXPECT_EQ("info01ntf", record->GetBaseUINtfBehaviorItem2()->GetType());
    EXPECT_EQ("lamination01", record->GetBaseUIBehaviorItem3()->GetType());
    EXPECT_EQ("CoreBehavior.dll", record->GetBaseUIBehaviorItem3()->GetFile());
    EXPECT_EQ(191, record->GetSelectorsUIHostWidgetMinWidth());
    EXPECT_EQ(26, record->GetSelectorsUIHostWidgetMaxHeight());
    // Pairs come out sorted by name in character-code order, so "A" stands before "a". The two
    // lists run in parallel: A goes with 4, a with 3, b with 2. The extra parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((QStringList{"A", "a", "b"}), record->GetSelectorsUIParamNames());
    EXPECT_EQ((QStringList{"4", "3", "2"}), record->GetSelectorsUIParamValues());
    EXPECT_EQ("ContentsUI1.dll", record->GetTableOfContentUIPluginFile());
    EXPECT_EQ(461, record->GetTableOfContentUIHostWidgetMaxHeight());
    EXPECT_EQ(QStringList{"X"}, record->GetTableOfContentUIParamNames());
    EXPECT_EQ("PagesView1.dll", record->GetPagesUIPluginFile());
    EXPECT_EQ(451, record->GetPagesUIHostWidgetMaxHeight());
    // A list without pairs gives two empty lists and does not cost the whole record.
    EXPECT_TRUE(record->GetPagesUIParamNames().isEmpty());
    EXPECT_TRUE(record->GetPagesUIParamValues().isEmpty());
    EXPECT_EQ(QStringList{"30"}, record->GetWaitDialogParamValues());
    // A pair added after reading goes to the end and is not sorted in: "DefaultTextColor" follows
    // "WaitDialogBgImageID" although D sorts before W.
    record->AddWaitDialogParam("DefaultTextColor", "#202020");
    EXPECT_EQ((QStringList{"WaitDialogBgImageID", "DefaultTextColor"}), record->GetWaitDialogParamNames());
}

// A required field has to be present with the right type and version, but its text may be
// unusable. Such text falls back to a default value, and the record is still built.
TEST(MainUIParametersTest, ValuesThatReadButConvertLoosely) {
    auto fields = CompleteFields();
    fields["baseUITextID1"] = "<baseUITextID1 type=\"String\" version=\"1.0\"/>";
    // Text that is no number reads as 0. The hexadecimal form below does too: "0x20" gives 0, not
    // 32.
    fields["baseUIWidth"] = Str("baseUIWidth", "abc");
    fields["baseUIHeight"] = Str("baseUIHeight", "0x20");
    // The flag text is compared exactly, so neither a capital letter nor a leading space is
    // forgiven; both of these read as false.
    fields["isApplyBtnShown"] = Str("isApplyBtnShown", "True");
    fields["isDefaultBtnShown"] = Str("isDefaultBtnShown", " true");
    // The entity is decoded to "&", while the spaces at both ends are kept.
    fields["baseUITextID2"] = Str("baseUITextID2", " a&amp;b ");
    fields.erase("pagesUIParamList"); // a missing list reads as empty
    auto record = Read(Document(fields));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("", record->GetBaseUITextID1());
    EXPECT_EQ(0, record->GetBaseUIWidth());
    EXPECT_EQ(0, record->GetBaseUIHeight());
    EXPECT_FALSE(record->GetIsApplyBtnShown());
    EXPECT_FALSE(record->GetIsDefaultBtnShown());
    EXPECT_EQ(" a&b ", record->GetBaseUITextID2());
    EXPECT_TRUE(record->GetPagesUIParamNames().isEmpty());
}

// Starts from a complete description and spoils one thing per case, so a null result can be put
// down to that one change.
TEST(MainUIParametersTest, DescriptionsThatGiveNoRecord) {
    struct Case {
        const char* what;
        std::string text;
    };
    // Both helpers take a fresh set of fields on each call, so one case cannot affect the next.
    auto without = [](const std::string& field) {
        auto fields = CompleteFields();
        fields.erase(field);
        return Document(fields);
    };
    auto replaced = [](const std::string& field, const std::string& element) {
        auto fields = CompleteFields();
        fields[field] = element;
        return Document(fields);
    };
    // Peels off the outer element so that the description becomes the root, where the reader does
    // not look for it. This relies on the text ending exactly in "</Root>", with nothing after it,
    // and on "<Root>" being there: 6 is its length, and replace would throw if find came back
    // empty-handed.
    std::string rootItself = Document(CompleteFields());
    rootItself = rootItself.substr(0, rootItself.size() - std::string("</Root>").size());
    rootItself.replace(rootItself.find("<Root>"), 6, "");
    // The type names are matched with their case, which is why "string" fails where "String" is
    // accepted. The last two cases cover text that breaks off inside a tag and a stream with
    // nothing in it.
    const std::vector<Case> cases = {
        {"no baseUITextID5", without("baseUITextID5")},
        {"no last required field", without("pagesUIHostWidgetMaxHeight")},
        {"height of type string", replaced("baseUIHeight", Str("baseUIHeight", "5", "string"))},
        {"version 1.1", Document(CompleteFields(), "", "type=\"MainUIParameters\" version=\"1.1\"")},
        {"no type attribute", Document(CompleteFields(), "", "version=\"1.0\"")},
        {"root is the description", rootItself},
        {"behaviour item without file",
         replaced("baseUIBehaviorItem2", "<baseUIBehaviorItem2 type=\"BehaviorItem\" version=\"1.0\">" +
                                             Str("type", "info01") + "</baseUIBehaviorItem2>")},
        {"not XML", "<Root><MainUIParameters"},
        {"empty", ""},
    };
    // EXPECT lets the loop run on after a failure, and the label tells which case it was.
    for (const Case& each : cases) {
        EXPECT_EQ(nullptr, Read(each.text)) << each.what;
    }
}

// Wraps the element in a root, since the reader searches beneath it, and asks for an element named
// "b". An item under another name is therefore not found.
std::unique_ptr<IBehaviorItemManager> ReadItem(const std::string& element) {
    std::istringstream in("<Root>" + element + "</Root>");
    return serialization::BehaviorItemDeserializer().DeserializeFromStream("b", in);
}

TEST(BehaviorItemTest, ItemsReadInAnyOrderAndBadOnesGiveNull) {
    // The file stands before the type to show that order is free. Of the two "NotificationType"
    // pairs the later wins, giving "2", and the names come out sorted, with capitals ahead of "b".
    auto item = ReadItem(
        "<b type=\"BehaviorItem\" version=\"1.0\">" + Str("file", "CoreBehavior.dll") + Str("type", "info01") +
        Pairs("paramList", {{"b", "x"}, {"NotificationType", "1"}, {"NotificationType", "2"}, {"A", "y"}}) + "</b>");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ("info01", item->GetType());
    EXPECT_EQ("CoreBehavior.dll", item->GetFile());
    EXPECT_EQ((QStringList{"A", "NotificationType", "b"}), item->GetParamNames());
    EXPECT_EQ((QStringList{"y", "2", "x"}), item->GetParamValues());
    // Setting a pair afterwards appends it, even when the name is already there. "A" then appears
    // twice, first with the "y" that was read and last with the new "z", so a lookup by name has
    // to allow for duplicates.
    item->SetParamList("PipeRoot", "SP");
    item->SetParamList("A", "z");
    EXPECT_EQ((QStringList{"A", "NotificationType", "b", "PipeRoot", "A"}), item->GetParamNames());
    EXPECT_EQ((QStringList{"y", "2", "x", "SP", "z"}), item->GetParamValues());

    // Presence is what counts for type and file: empty text in both still gives an item.
    auto empty = ReadItem("<b type=\"BehaviorItem\" version=\"1.0\">" + Str("type", "") + Str("file", "") +
                          Pairs("paramList", {}) + "</b>");
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(empty->GetParamNames().isEmpty());
    EXPECT_TRUE(empty->GetParamValues().isEmpty());

    // In order: a type attribute in the wrong case, no type element, a file element with version
    // 2.0, no version on the item, and an element name other than the one asked for.
    const std::vector<std::string> bad = {
        "<b type=\"behaviorItem\" version=\"1.0\">" + Str("type", "t") + Str("file", "f") + "</b>",
        "<b type=\"BehaviorItem\" version=\"1.0\">" + Str("file", "f") + "</b>",
        "<b type=\"BehaviorItem\" version=\"1.0\">" + Str("type", "t") + Str("file", "f", "String", "2.0") + "</b>",
        "<b type=\"BehaviorItem\">" + Str("type", "t") + Str("file", "f") + "</b>",
        "<c type=\"BehaviorItem\" version=\"1.0\">" + Str("type", "t") + Str("file", "f") + "</c>",
    };
    for (const std::string& text : bad) {
        EXPECT_EQ(nullptr, ReadItem(text)) << text;
    }
}

// Works as ReadItem does, but asks for an element named "s".
std::unique_ptr<IServiceItemManager> ReadService(const std::string& element) {
    std::istringstream in("<Root>" + element + "</Root>");
    return serialization::ServiceItemDeserializer().DeserializeFromStream("s", in);
}

// A service item needs its name, type, file and parameter list; its pairs come out as a behaviour item's do.
TEST(ServiceItemTest, EveryPartIsNeededAndThePairsComeOutSorted) {
    // Name, type and file are given in reverse to show that order is free. The repeated "Key"
    // keeps its later value, "2".
    auto item = ReadService("<s type=\"ServiceItem\" version=\"1.0\">" + Str("file", "CoreServices.dll") +
                            Str("type", "info01") + Str("name", "Info") +
                            Pairs("paramList", {{"b", "x"}, {"Key", "1"}, {"Key", "2"}, {"A", "y"}}) + "</s>");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ("Info", item->GetName());
    EXPECT_EQ("info01", item->GetType());
    EXPECT_EQ("CoreServices.dll", item->GetFile());
    EXPECT_EQ((QStringList{"A", "Key", "b"}), item->GetParamNames());
    EXPECT_EQ((QStringList{"y", "2", "x"}), item->GetParamValues());

    // The first has no parameter list, the second no name, and the third carries another item's
    // type attribute. The latter two include an empty list, so that a missing list cannot be the
    // reason they fail.
    const std::vector<std::string> bad = {
        "<s type=\"ServiceItem\" version=\"1.0\">" + Str("name", "n") + Str("type", "t") + Str("file", "f") + "</s>",
        "<s type=\"ServiceItem\" version=\"1.0\">" + Str("type", "t") + Str("file", "f") + Pairs("paramList", {}) +
            "</s>",
        "<s type=\"BehaviorItem\" version=\"1.0\">" + Str("name", "n") + Str("type", "t") + Str("file", "f") +
            Pairs("paramList", {}) + "</s>",
    };
    for (const std::string& text : bad) {
        EXPECT_EQ(nullptr, ReadService(text)) << text;
    }
}

} // namespace
