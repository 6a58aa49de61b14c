// The main-UI description and its behaviour items, read from text.
#include "BehaviorItemDeserializer.h"
#include "IBehaviorItemManager.h"
#include "MainUIParametersDeserializer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Str(const std::string& name, const std::string& value, const std::string& type = "String",
                const std::string& version = "1.0") {
    return "<" + name + " type=\"" + type + "\" version=\"" + version + "\">" + value + "</" + name + ">";
}

std::string Pairs(const std::string& name, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text = "<" + name + " type=\"List\" version=\"1.0\">";
    for (const auto& pair : pairs) {
        text += "<item type=\"Pair\" version=\"1.0\">" + Str("key", pair.first) + Str("value", pair.second) + "</item>";
    }
    return text + "</" + name + ">";
}

std::string Behavior(const std::string& name, const std::string& type, const std::string& file,
                     const std::vector<std::pair<std::string, std::string>>& params = {}) {
    return "<" + name + " type=\"BehaviorItem\" version=\"1.0\">" + Str("type", type) + Str("file", file) +
           Pairs("paramList", params) + "</" + name + ">";
}

// The fields of a complete description, by name; a test replaces or removes some before writing them out.
std::map<std::string, std::string> CompleteFields() {
    std::map<std::string, std::string> fields = {
        {"isFixedMinResManaged", Str("isFixedMinResManaged", "false")},
        {"baseUIWidth", Str("baseUIWidth", "660")},
        {"baseUIHeight", Str("baseUIHeight", "560")},
        {"baseUIHasFixedSize", Str("baseUIHasFixedSize", "true")},
        {"baseUIBgImageID", Str("baseUIBgImageID", "1")},
        {"baseUIBgImageIDRtL", Str("baseUIBgImageIDRtL", "2")},
        {"defaultTextColor", Str("defaultTextColor", "#202020")},
        {"isApplyBtnShown", Str("isApplyBtnShown", "true")},
        {"isDefaultBtnShown", Str("isDefaultBtnShown", "true")},
        {"baseUIBehaviorItem1", Behavior("baseUIBehaviorItem1", "singlesettingmgr", "CoreBehavior.dll")},
        {"baseUINtfBehaviorItem1",
         Behavior("baseUINtfBehaviorItem1", "singlesettingntf", "CoreBehavior.dll", {{"NotificationType", "1"}})},
        {"baseUIBehaviorItem2", Behavior("baseUIBehaviorItem2", "info01", "CoreBehavior.dll")},
        {"baseUINtfBehaviorItem2", Behavior("baseUINtfBehaviorItem2", "info01ntf", "CoreBehavior.dll")},
        {"baseUIBehaviorItem3", Behavior("baseUIBehaviorItem3", "lamination01", "CoreBehavior.dll")},
        {"selectorsUIHostWidgetMinWidth", Str("selectorsUIHostWidgetMinWidth", "191")},
        {"selectorsUIHostWidgetMinHeight", Str("selectorsUIHostWidgetMinHeight", "25")},
        {"selectorsUIHostWidgetMaxWidth", Str("selectorsUIHostWidgetMaxWidth", "192")},
        {"selectorsUIHostWidgetMaxHeight", Str("selectorsUIHostWidgetMaxHeight", "26")},
        {"selectorsUIParamList", Pairs("selectorsUIParamList", {{"b", "2"}, {"A", "1"}, {"a", "3"}, {"A", "4"}})},
        {"tableOfContentUIPluginFile", Str("tableOfContentUIPluginFile", "ContentsUI1.dll")},
        {"tableOfContentUIHostWidgetMinWidth", Str("tableOfContentUIHostWidgetMinWidth", "180")},
        {"tableOfContentUIHostWidgetMinHeight", Str("tableOfContentUIHostWidgetMinHeight", "460")},
        {"tableOfContentUIHostWidgetMaxWidth", Str("tableOfContentUIHostWidgetMaxWidth", "181")},
        {"tableOfContentUIHostWidgetMaxHeight", Str("tableOfContentUIHostWidgetMaxHeight", "461")},
        {"tableOfContentUIParamList", Pairs("tableOfContentUIParamList", {{"X", "1"}})},
        {"pagesUIPluginFile", Str("pagesUIPluginFile", "PagesView1.dll")},
        {"pagesUIHostWidgetMinWidth", Str("pagesUIHostWidgetMinWidth", "400")},
        {"pagesUIHostWidgetMinHeight", Str("pagesUIHostWidgetMinHeight", "450")},
        {"pagesUIHostWidgetMaxWidth", Str("pagesUIHostWidgetMaxWidth", "401")},
        {"pagesUIHostWidgetMaxHeight", Str("pagesUIHostWidgetMaxHeight", "451")},
        {"pagesUIParamList", Pairs("pagesUIParamList", {})},
        {"waitDialogParamList", Pairs("waitDialogParamList", {{"WaitDialogBgImageID", "30"}})},
    };
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "baseUITextID" + std::to_string(i);
        fields[name] = Str(name, std::to_string(100 + i));
    }
    return fields;
}

std::string Document(const std::map<std::string, std::string>& fields, const std::string& before = "",
                     const std::string& attributes = "type=\"MainUIParameters\" version=\"1.0\"") {
    // The map gives the fields out of the file's order, with a stray element between them.
    std::string text =
        "<?xml version=\"1.0\"?>\n<!-- main dialog -->\n<Root><MainUIParameters " + attributes + ">" + before;
    for (const auto& field : fields) {
        text += field.second + "<note>x</note>";
    }
    return text + "</MainUIParameters></Root>";
}

std::unique_ptr<MainUIParameters> Read(const std::string& text) {
    std::istringstream in(text);
    return serialization::MainUIParametersDeserializer().DeserializeFromStream("MainUIParameters", in);
}

TEST(MainUIParametersTest, ACompleteDescriptionInAnyOrderGivesEveryField) {
    // A second "baseUIWidth" after the first is ignored.
    auto record = Read(Document(CompleteFields(), Str("baseUIWidth", "700")));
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
    EXPECT_EQ("singlesettingmgr", record->GetBaseUIBehaviorItem1()->GetType());
    EXPECT_EQ("singlesettingntf", record->GetBaseUINtfBehaviorItem1()->GetType());
    EXPECT_EQ(QStringList{"NotificationType"}, record->GetBaseUINtfBehaviorItem1()->GetParamNames());
    EXPECT_EQ("info01", record->GetBaseUIBehaviorItem2()->GetType());
    EXPECT_EQ("info01ntf", record->GetBaseUINtfBehaviorItem2()->GetType());
    EXPECT_EQ("lamination01", record->GetBaseUIBehaviorItem3()->GetType());
    EXPECT_EQ("CoreBehavior.dll", record->GetBaseUIBehaviorItem3()->GetFile());
    EXPECT_EQ(191, record->GetSelectorsUIHostWidgetMinWidth());
    EXPECT_EQ(26, record->GetSelectorsUIHostWidgetMaxHeight());
    EXPECT_EQ((QStringList{"A", "a", "b"}), record->GetSelectorsUIParamNames());
    EXPECT_EQ((QStringList{"4", "3", "2"}), record->GetSelectorsUIParamValues());
    EXPECT_EQ("ContentsUI1.dll", record->GetTableOfContentUIPluginFile());
    EXPECT_EQ(461, record->GetTableOfContentUIHostWidgetMaxHeight());
    EXPECT_EQ(QStringList{"X"}, record->GetTableOfContentUIParamNames());
    EXPECT_EQ("PagesView1.dll", record->GetPagesUIPluginFile());
    EXPECT_EQ(451, record->GetPagesUIHostWidgetMaxHeight());
    EXPECT_TRUE(record->GetPagesUIParamNames().isEmpty());
    EXPECT_TRUE(record->GetPagesUIParamValues().isEmpty());
    EXPECT_EQ(QStringList{"30"}, record->GetWaitDialogParamValues());
    record->AddWaitDialogParam("DefaultTextColor", "#202020");
    EXPECT_EQ((QStringList{"WaitDialogBgImageID", "DefaultTextColor"}), record->GetWaitDialogParamNames());
}

TEST(MainUIParametersTest, ValuesThatReadButConvertLoosely) {
    auto fields = CompleteFields();
    fields["baseUITextID1"] = "<baseUITextID1 type=\"String\" version=\"1.0\"/>";
    fields["baseUIWidth"] = Str("baseUIWidth", "abc");
    fields["baseUIHeight"] = Str("baseUIHeight", "0x20");
    fields["isApplyBtnShown"] = Str("isApplyBtnShown", "True");
    fields["isDefaultBtnShown"] = Str("isDefaultBtnShown", " true");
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

TEST(MainUIParametersTest, DescriptionsThatGiveNoRecord) {
    struct Case {
        const char* what;
        std::string text;
    };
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
    std::string rootItself = Document(CompleteFields());
    rootItself = rootItself.substr(0, rootItself.size() - std::string("</Root>").size());
    rootItself.replace(rootItself.find("<Root>"), 6, "");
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
    for (const Case& each : cases) {
        EXPECT_EQ(nullptr, Read(each.text)) << each.what;
    }
}

std::unique_ptr<IBehaviorItemManager> ReadItem(const std::string& element) {
    std::istringstream in("<Root>" + element + "</Root>");
    return serialization::BehaviorItemDeserializer().DeserializeFromStream("b", in);
}

TEST(BehaviorItemTest, ItemsReadInAnyOrderAndBadOnesGiveNull) {
    auto item = ReadItem(
        "<b type=\"BehaviorItem\" version=\"1.0\">" + Str("file", "CoreBehavior.dll") + Str("type", "info01") +
        Pairs("paramList", {{"b", "x"}, {"NotificationType", "1"}, {"NotificationType", "2"}, {"A", "y"}}) + "</b>");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ("info01", item->GetType());
    EXPECT_EQ("CoreBehavior.dll", item->GetFile());
    EXPECT_EQ((QStringList{"A", "NotificationType", "b"}), item->GetParamNames());
    EXPECT_EQ((QStringList{"y", "2", "x"}), item->GetParamValues());
    item->SetParamList("PipeRoot", "SP");
    item->SetParamList("A", "z");
    EXPECT_EQ((QStringList{"A", "NotificationType", "b", "PipeRoot", "A"}), item->GetParamNames());
    EXPECT_EQ((QStringList{"y", "2", "x", "SP", "z"}), item->GetParamValues());

    auto empty = ReadItem("<b type=\"BehaviorItem\" version=\"1.0\">" + Str("type", "") + Str("file", "") +
                          Pairs("paramList", {}) + "</b>");
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(empty->GetParamNames().isEmpty());
    EXPECT_TRUE(empty->GetParamValues().isEmpty());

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

} // namespace
