/*
 * Builds the XML text of a main-UI description from small string functions. Str writes one typed
 * element, and Pairs and Behavior nest such elements into lists and behaviour items.
 * CompleteFields returns the finished elements in a map by name, so a test can swap or erase one
 * before Document joins them into a whole file. All of it is plain concatenation without escaping,
 * so special XML characters in a value reach the parser as markup.
 */
#pragma once
// Main-UI description texts for the tests: the element shapes and a complete description whose fields a
// test replaces or removes.
#include <map>
#include <string>
#include <vector>

namespace descriptiontext {

inline std::string Str(const std::string& name, const std::string& value, const std::string& type = "String",
                       const std::string& version = "1.0") {
    return "<" + name + " type=\"" + type + "\" version=\"" + version + "\">" + value + "</" + name + ">";
}

// Keeps the pairs in the given order, repeated keys included. An empty vector still gives the list
// element, with no items in it.
inline std::string Pairs(const std::string& name, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text = "<" + name + " type=\"List\" version=\"1.0\">";
    for (const auto& pair : pairs) {
        text += "<item type=\"Pair\" version=\"1.0\">" + Str("key", pair.first) + Str("value", pair.second) + "</item>";
    }
    return text + "</" + name + ">";
}

// The parameter list is written even when params is empty, so the item has its type, file and
// paramList children in each case.
inline std::string Behavior(const std::string& name, const std::string& type, const std::string& file,
                            const std::vector<std::pair<std::string, std::string>>& params = {}) {
    return "<" + name + " type=\"BehaviorItem\" version=\"1.0\">" + Str("type", type) + Str("file", file) +
           Pairs("paramList", params) + "</" + name + ">";
}

// The fields of a complete description, by name; a test replaces or removes some before writing them out.
inline std::map<std::string, std::string> CompleteFields() {
    // The map key only finds the entry; the element name is inside the text, so a replacement must
    // repeat it. Each maximum size is one above its minimum, such as 191 and 192, so a reader that
    // mixes them up returns a different number. The selectors' list has unsorted keys, one of them
    // repeated and two differing only in case.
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
    // Gives the nine texts distinct numbers, from 101 for baseUITextID1 to 109 for baseUITextID9.
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "baseUITextID" + std::to_string(i);
        fields[name] = Str(name, std::to_string(100 + i));
    }
    return fields;
}

// The before text goes in ahead of the first field, which lets a test add content that is not in
// the map. The attributes argument replaces the whole attribute text, so a test changing the
// version must give the type again.
inline std::string Document(const std::map<std::string, std::string>& fields, const std::string& before = "",
                            const std::string& attributes = "type=\"MainUIParameters\" version=\"1.0\"") {
    // The map gives the fields out of the file's order, with a stray element between them.
    std::string text =
        "<?xml version=\"1.0\"?>\n<!-- main dialog -->\n<Root><MainUIParameters " + attributes + ">" + before;
    // std::map iterates in key order, so baseUIBehaviorItem1 comes out first although
    // isFixedMinResManaged heads the list in CompleteFields.
    for (const auto& field : fields) {
        text += field.second + "<note>x</note>";
    }
    return text + "</MainUIParameters></Root>";
}

} // namespace descriptiontext
