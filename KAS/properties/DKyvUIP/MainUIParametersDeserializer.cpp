/*
 * Builds the record from one XML element by running a small reader for each field in a fixed
 * order. Each reader looks up one child by name, converts its text and passes the result to a
 * setter or list getter given as a member pointer. Its bool says only whether the field was read,
 * and the chain of && turns those answers into success or failure. The current node of the context
 * is shared by all readers and is not put back here at the end, so a caller that goes on reading
 * has to set it again.
 */
#include "MainUIParametersDeserializer.h"

#include "BehaviorItemDeserializer.h"
#include "IBehaviorItemManager.h"
#include "serialization/StringDeserializer.h"
#include "serialization/XmlNodeHelpers.h"

namespace serialization {

namespace {
constexpr char kMainUIParametersKind[] = "MainUIParameters";

// Each byte becomes one character, so nothing is decoded as UTF-8. The length is passed
// explicitly, so the text does not have to end at a zero byte.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}
// A base-10 number; text that is none gives 0.
int Number(const std::string& text) {
    // The whole text has to be a number that fits an int: "640" gives 640, while "640px" and an
    // empty text give 0.
    return Latin1(text).toInt();
}
// An exact comparison: "True", "1" and "true " with a space all give false, and none of them
// counts as a failed field.
bool Flag(const std::string& text) {
    return text == "true";
}
} // namespace

std::unique_ptr<MainUIParameters> MainUIParametersDeserializer::Deserialize(const std::string& name,
                                                                            XmlReadContext& context) const {
    // Without a matching element there is nothing to read, and the caller gets a null pointer, the
    // same answer as for an incomplete record.
    XmlNode* element = LocateTypedElement(context, name, kMainUIParametersKind);
    if (element == nullptr) {
        return nullptr;
    }
    auto record = std::make_unique<MainUIParameters>();
    // The readers below write through this reference into the object that record owns, so record
    // must not be moved or reset before the chain has finished.
    MainUIParameters& target = *record;
    // Each reader starts from the description element again, since every field reader moves the current node.
    auto readText = [&](const char* field) {
        // Without this reset the second field would be looked up from wherever the first reader
        // left the node, and not among the children of the description.
        context.SetCurrentNode(element);
        return StringDeserializer().Deserialize(field, context);
    };
    // Success means the field was there, not that it has content: an empty string that was read is
    // set and lets the chain go on.
    auto latin1 = [&](const char* field, void (MainUIParameters::*set)(const QString&)) {
        std::unique_ptr<std::string> value = readText(field);
        if (value != nullptr) {
            (target.*set)(Latin1(*value));
        }
        return value != nullptr;
    };
    // Text that is no number sets 0 and still returns true, so "abc" as baseUIWidth gives a width
    // of 0 in a complete record; only a null result stops the chain.
    auto number = [&](const char* field, void (MainUIParameters::*set)(int)) {
        std::unique_ptr<std::string> value = readText(field);
        if (value != nullptr) {
            (target.*set)(Number(*value));
        }
        return value != nullptr;
    };
    // A flag that is not exactly "true" is stored as false and returns true, so the result of this
    // reader must not be taken for the flag's value.
    auto flag = [&](const char* field, void (MainUIParameters::*set)(bool)) {
        std::unique_ptr<std::string> value = readText(field);
        if (value != nullptr) {
            (target.*set)(Flag(*value));
        }
        return value != nullptr;
    };
    // Ownership moves in one step: release gives up the pointer and the setter stores it in the
    // record, which deletes it from then on. An item that does not read leaves its slot null and
    // stops the chain.
    auto item = [&](const char* field, void (MainUIParameters::*set)(IBehaviorItemManager*)) {
        context.SetCurrentNode(element);
        std::unique_ptr<IBehaviorItemManager> value = BehaviorItemDeserializer().Deserialize(field, context);
        if (value == nullptr) {
            return false;
        }
        (target.*set)(value.release());
        return true;
    };
    // A parameter list never stops the fields after it.
    auto list = [&](const char* field, QStringList& (MainUIParameters::*names)(),
                    QStringList& (MainUIParameters::*values)()) {
        context.SetCurrentNode(element);
        // The getters return references, so ReadParamList works on the record's own two lists. Its
        // outcome is not passed on; the constant true below keeps the chain running.
        ReadParamList(field, context, (target.*names)(), (target.*values)());
        return true;
    };
    // The required fields form a chain: the first that does not read ends the reading and fails the record.
    const bool complete =
        flag("isFixedMinResManaged", &MainUIParameters::SetIsFixedMinResManaged) &&
        number("baseUIWidth", &MainUIParameters::SetBaseUIWidth) &&
        number("baseUIHeight", &MainUIParameters::SetBaseUIHeight) &&
        flag("baseUIHasFixedSize", &MainUIParameters::SetBaseUIHasFixedSize) &&
        latin1("baseUIBgImageID", &MainUIParameters::SetBaseUIBgImageID) &&
        latin1("baseUIBgImageIDRtL", &MainUIParameters::SetBaseUIBgImageIDRtL) &&
        latin1("baseUITextID1", &MainUIParameters::SetBaseUITextID1) &&
        latin1("baseUITextID2", &MainUIParameters::SetBaseUITextID2) &&
        latin1("baseUITextID3", &MainUIParameters::SetBaseUITextID3) &&
        latin1("baseUITextID4", &MainUIParameters::SetBaseUITextID4) &&
        latin1("baseUITextID5", &MainUIParameters::SetBaseUITextID5) &&
        latin1("baseUITextID6", &MainUIParameters::SetBaseUITextID6) &&
        latin1("baseUITextID7", &MainUIParameters::SetBaseUITextID7) &&
        latin1("baseUITextID8", &MainUIParameters::SetBaseUITextID8) &&
        latin1("baseUITextID9", &MainUIParameters::SetBaseUITextID9) &&
        latin1("defaultTextColor", &MainUIParameters::SetDefaultTextColor) &&
        flag("isApplyBtnShown", &MainUIParameters::SetIsApplyBtnShown) &&
        flag("isDefaultBtnShown", &MainUIParameters::SetIsDefaultBtnShown) &&
        item("baseUIBehaviorItem1", &MainUIParameters::SetBaseUIBehaviorItem1) &&
        item("baseUINtfBehaviorItem1", &MainUIParameters::SetBaseUINtfBehaviorItem1) &&
        item("baseUIBehaviorItem2", &MainUIParameters::SetBaseUIBehaviorItem2) &&
        item("baseUINtfBehaviorItem2", &MainUIParameters::SetBaseUINtfBehaviorItem2) &&
        item("baseUIBehaviorItem3", &MainUIParameters::SetBaseUIBehaviorItem3) &&
        number("selectorsUIHostWidgetMinWidth", &MainUIParameters::SetSelectorsUIHostWidgetMinWidth) &&
        number("selectorsUIHostWidgetMinHeight", &MainUIParameters::SetSelectorsUIHostWidgetMinHeight) &&
        number("selectorsUIHostWidgetMaxWidth", &MainUIParameters::SetSelectorsUIHostWidgetMaxWidth) &&
        number("selectorsUIHostWidgetMaxHeight", &MainUIParameters::SetSelectorsUIHostWidgetMaxHeight) &&
        list("selectorsUIParamList", &MainUIParameters::GetSelectorsUIParamNames,
             &MainUIParameters::GetSelectorsUIParamValues) &&
        latin1("tableOfContentUIPluginFile", &MainUIParameters::SetTableOfContentUIPluginFile) &&
        number("tableOfContentUIHostWidgetMinWidth", &MainUIParameters::SetTableOfContentUIHostWidgetMinWidth) &&
        number("tableOfContentUIHostWidgetMinHeight", &MainUIParameters::SetTableOfContentUIHostWidgetMinHeight) &&
        number("tableOfContentUIHostWidgetMaxWidth", &MainUIParameters::SetTableOfContentUIHostWidgetMaxWidth) &&
        number("tableOfContentUIHostWidgetMaxHeight", &MainUIParameters::SetTableOfContentUIHostWidgetMaxHeight) &&
        list("tableOfContentUIParamList", &MainUIParameters::GetTableOfContentUIParamNames,
             &MainUIParameters::GetTableOfContentUIParamValues) &&
        latin1("pagesUIPluginFile", &MainUIParameters::SetPagesUIPluginFile) &&
        number("pagesUIHostWidgetMinWidth", &MainUIParameters::SetPagesUIHostWidgetMinWidth) &&
        number("pagesUIHostWidgetMinHeight", &MainUIParameters::SetPagesUIHostWidgetMinHeight) &&
        number("pagesUIHostWidgetMaxWidth", &MainUIParameters::SetPagesUIHostWidgetMaxWidth) &&
        number("pagesUIHostWidgetMaxHeight", &MainUIParameters::SetPagesUIHostWidgetMaxHeight) &&
        list("pagesUIParamList", &MainUIParameters::GetPagesUIParamNames, &MainUIParameters::GetPagesUIParamValues) &&
        list("waitDialogParamList", &MainUIParameters::GetWaitDialogParamNames,
             &MainUIParameters::GetWaitDialogParamValues);
    // Leaving here destroys the record together with the items already stored. If
    // pagesUIPluginFile is missing, for example, all five behaviour items have been read by then
    // and are deleted with it.
    if (!complete) {
        return nullptr;
    }
    return record;
}

} // namespace serialization
