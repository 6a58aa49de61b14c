/*
 * Keeps values that are set one by one and hands them back unchanged: no setter checks a range or
 * compares one field with another. Numbers, flags and texts are copied in and out, the parameter
 * lists are handed out as references to the live lists, and the behaviour items travel as raw
 * pointers that the record deletes. A field nobody sets keeps the default given beside its
 * declaration. There is no locking, so a record shared between threads needs protection from
 * outside.
 */
#pragma once
// The main-UI description read into one record: the dialog's size, texts and images (as resource
// identifiers), its buttons, its five behaviour items (owned), the sizes of its three areas, the plug-in files
// of the contents and pages areas and four parameter lists (names and values matched by index).
#include <QString>
#include <QStringList>

// The name alone is enough here because the header handles only pointers. The deletes sit in the
// source file, where the full type is included and its destructor is known.
class IBehaviorItemManager;

class MainUIParameters {
public:
    MainUIParameters() = default;
    ~MainUIParameters();
    // A copy would hold the same five item pointers, and both destructors would delete them.
    // Deleting the copy operations also leaves the class without a move, so a record is passed on
    // by pointer, as the deserializer does with std::unique_ptr.
    MainUIParameters(const MainUIParameters&) = delete;
    MainUIParameters& operator=(const MainUIParameters&) = delete;

    bool GetIsFixedMinResManaged() const { return isFixedMinResManaged_; }
    void SetIsFixedMinResManaged(bool value) { isFixedMinResManaged_ = value; }
    // Width and height are independent of the fixed-size flag; changing the flag leaves both
    // numbers as they are.
    int GetBaseUIWidth() const { return baseUIWidth_; }
    void SetBaseUIWidth(int value) { baseUIWidth_ = value; }
    int GetBaseUIHeight() const { return baseUIHeight_; }
    void SetBaseUIHeight(int value) { baseUIHeight_ = value; }
    bool GetBaseUIHasFixedSize() const { return baseUIHasFixedSize_; }
    void SetBaseUIHasFixedSize(bool value) { baseUIHasFixedSize_ = value; }
    // An identifier kept as text, not the image itself. The RtL identifier below is separate, and
    // neither getter falls back to the other.
    QString GetBaseUIBgImageID() const { return baseUIBgImageID_; }
    void SetBaseUIBgImageID(const QString& value) { baseUIBgImageID_ = value; }
    QString GetBaseUIBgImageIDRtL() const { return baseUIBgImageIDRtL_; }
    void SetBaseUIBgImageIDRtL(const QString& value) { baseUIBgImageIDRtL_ = value; }
    // The nine text identifiers are independent of each other and empty until set. A getter
    // returns the identifier, not the text to show.
    QString GetBaseUITextID1() const { return baseUITextID1_; }
    void SetBaseUITextID1(const QString& value) { baseUITextID1_ = value; }
    QString GetBaseUITextID2() const { return baseUITextID2_; }
    void SetBaseUITextID2(const QString& value) { baseUITextID2_ = value; }
    QString GetBaseUITextID3() const { return baseUITextID3_; }
    void SetBaseUITextID3(const QString& value) { baseUITextID3_ = value; }
    QString GetBaseUITextID4() const { return baseUITextID4_; }
    void SetBaseUITextID4(const QString& value) { baseUITextID4_ = value; }
    QString GetBaseUITextID5() const { return baseUITextID5_; }
    void SetBaseUITextID5(const QString& value) { baseUITextID5_ = value; }
    QString GetBaseUITextID6() const { return baseUITextID6_; }
    void SetBaseUITextID6(const QString& value) { baseUITextID6_ = value; }
    QString GetBaseUITextID7() const { return baseUITextID7_; }
    void SetBaseUITextID7(const QString& value) { baseUITextID7_ = value; }
    QString GetBaseUITextID8() const { return baseUITextID8_; }
    void SetBaseUITextID8(const QString& value) { baseUITextID8_ = value; }
    QString GetBaseUITextID9() const { return baseUITextID9_; }
    void SetBaseUITextID9(const QString& value) { baseUITextID9_ = value; }
    // Kept as the raw text that was set; nothing here checks that it describes a colour.
    QString GetDefaultTextColor() const { return defaultTextColor_; }
    void SetDefaultTextColor(const QString& value) { defaultTextColor_ = value; }
    bool GetIsApplyBtnShown() const { return isApplyBtnShown_; }
    void SetIsApplyBtnShown(bool value) { isApplyBtnShown_ = value; }
    bool GetIsDefaultBtnShown() const { return isDefaultBtnShown_; }
    void SetIsDefaultBtnShown(bool value) { isDefaultBtnShown_ = value; }
    // Owned by the record.
    IBehaviorItemManager* GetBaseUIBehaviorItem1() const { return baseUIBehaviorItem1_; }
    // Takes the item; deletes the one held before.
    void SetBaseUIBehaviorItem1(IBehaviorItemManager* item);
    // Owned by the record.
    IBehaviorItemManager* GetBaseUINtfBehaviorItem1() const { return baseUINtfBehaviorItem1_; }
    // Takes the item; deletes the one held before.
    void SetBaseUINtfBehaviorItem1(IBehaviorItemManager* item);
    // Owned by the record.
    IBehaviorItemManager* GetBaseUIBehaviorItem2() const { return baseUIBehaviorItem2_; }
    // Takes the item; deletes the one held before.
    void SetBaseUIBehaviorItem2(IBehaviorItemManager* item);
    // Owned by the record.
    IBehaviorItemManager* GetBaseUINtfBehaviorItem2() const { return baseUINtfBehaviorItem2_; }
    // Takes the item; deletes the one held before.
    void SetBaseUINtfBehaviorItem2(IBehaviorItemManager* item);
    // Owned by the record.
    IBehaviorItemManager* GetBaseUIBehaviorItem3() const { return baseUIBehaviorItem3_; }
    // Takes the item; deletes the one held before.
    void SetBaseUIBehaviorItem3(IBehaviorItemManager* item);
    // The four limits are separate fields, and a minimum and its maximum start equal. Raising only
    // the minimum width to 200 would leave the maximum at 190, so change both sides together.
    int GetSelectorsUIHostWidgetMinWidth() const { return selectorsUIHostWidgetMinWidth_; }
    void SetSelectorsUIHostWidgetMinWidth(int value) { selectorsUIHostWidgetMinWidth_ = value; }
    int GetSelectorsUIHostWidgetMinHeight() const { return selectorsUIHostWidgetMinHeight_; }
    void SetSelectorsUIHostWidgetMinHeight(int value) { selectorsUIHostWidgetMinHeight_ = value; }
    int GetSelectorsUIHostWidgetMaxWidth() const { return selectorsUIHostWidgetMaxWidth_; }
    void SetSelectorsUIHostWidgetMaxWidth(int value) { selectorsUIHostWidgetMaxWidth_ = value; }
    int GetSelectorsUIHostWidgetMaxHeight() const { return selectorsUIHostWidgetMaxHeight_; }
    void SetSelectorsUIHostWidgetMaxHeight(int value) { selectorsUIHostWidgetMaxHeight_ = value; }
    // Gives the live list, not a copy, so a const record cannot be asked for it and the reference
    // is good only while the record lives. Code that writes through it must add to the values list
    // as well, or the indexes stop matching.
    QStringList& GetSelectorsUIParamNames() { return selectorsUIParamNames_; }
    QStringList& GetSelectorsUIParamValues() { return selectorsUIParamValues_; }
    // Appends to both lists in one call, which keeps them the same length. Duplicates are kept:
    // adding "A" with "1" and then "A" with "2" gives names A, A and values 1, 2, and
    // paramlist::Value finds "1".
    void AddSelectorsUIParam(const QString& name, const QString& value) {
        selectorsUIParamNames_.append(name);
        selectorsUIParamValues_.append(value);
    }
    // Empty until set. The selectors area has no such field; only the contents and pages areas
    // name a plug-in file.
    QString GetTableOfContentUIPluginFile() const { return tableOfContentUIPluginFile_; }
    void SetTableOfContentUIPluginFile(const QString& value) { tableOfContentUIPluginFile_ = value; }
    int GetTableOfContentUIHostWidgetMinWidth() const { return tableOfContentUIHostWidgetMinWidth_; }
    void SetTableOfContentUIHostWidgetMinWidth(int value) { tableOfContentUIHostWidgetMinWidth_ = value; }
    int GetTableOfContentUIHostWidgetMinHeight() const { return tableOfContentUIHostWidgetMinHeight_; }
    void SetTableOfContentUIHostWidgetMinHeight(int value) { tableOfContentUIHostWidgetMinHeight_ = value; }
    int GetTableOfContentUIHostWidgetMaxWidth() const { return tableOfContentUIHostWidgetMaxWidth_; }
    void SetTableOfContentUIHostWidgetMaxWidth(int value) { tableOfContentUIHostWidgetMaxWidth_ = value; }
    int GetTableOfContentUIHostWidgetMaxHeight() const { return tableOfContentUIHostWidgetMaxHeight_; }
    void SetTableOfContentUIHostWidgetMaxHeight(int value) { tableOfContentUIHostWidgetMaxHeight_ = value; }
    // The deserializer passes this reference and the one to the values together to ReadParamList,
    // so parsed entries land directly in the record.
    QStringList& GetTableOfContentUIParamNames() { return tableOfContentUIParamNames_; }
    QStringList& GetTableOfContentUIParamValues() { return tableOfContentUIParamValues_; }
    // Keeps the pair in step like AddSelectorsUIParam; it adds at the end and does not replace an
    // entry of the same name.
    void AddTableOfContentUIParam(const QString& name, const QString& value) {
        tableOfContentUIParamNames_.append(name);
        tableOfContentUIParamValues_.append(value);
    }
    QString GetPagesUIPluginFile() const { return pagesUIPluginFile_; }
    void SetPagesUIPluginFile(const QString& value) { pagesUIPluginFile_ = value; }
    // Independent of the dialog's width and height: nothing here makes the areas follow when the
    // dialog size changes.
    int GetPagesUIHostWidgetMinWidth() const { return pagesUIHostWidgetMinWidth_; }
    void SetPagesUIHostWidgetMinWidth(int value) { pagesUIHostWidgetMinWidth_ = value; }
    int GetPagesUIHostWidgetMinHeight() const { return pagesUIHostWidgetMinHeight_; }
    void SetPagesUIHostWidgetMinHeight(int value) { pagesUIHostWidgetMinHeight_ = value; }
    int GetPagesUIHostWidgetMaxWidth() const { return pagesUIHostWidgetMaxWidth_; }
    void SetPagesUIHostWidgetMaxWidth(int value) { pagesUIHostWidgetMaxWidth_ = value; }
    int GetPagesUIHostWidgetMaxHeight() const { return pagesUIHostWidgetMaxHeight_; }
    void SetPagesUIHostWidgetMaxHeight(int value) { pagesUIHostWidgetMaxHeight_ = value; }
    QStringList& GetPagesUIParamNames() { return pagesUIParamNames_; }
    QStringList& GetPagesUIParamValues() { return pagesUIParamValues_; }
    // An empty value still needs its place in the values list, so append it too; skipping it would
    // shift the values of the names that follow.
    void AddPagesUIParam(const QString& name, const QString& value) {
        pagesUIParamNames_.append(name);
        pagesUIParamValues_.append(value);
    }
    // Unlike the other three pairs, this one belongs to no area, so it has neither sizes nor a
    // plug-in file beside it.
    QStringList& GetWaitDialogParamNames() { return waitDialogParamNames_; }
    QStringList& GetWaitDialogParamValues() { return waitDialogParamValues_; }
    void AddWaitDialogParam(const QString& name, const QString& value) {
        waitDialogParamNames_.append(name);
        waitDialogParamValues_.append(value);
    }

private:
    // The defaults of the single-valued fields matter for a record filled by hand. The
    // deserializer either overwrites each of them or returns no record at all.
    bool isFixedMinResManaged_ = false;
    // The default sizes agree with each other: contents 190 plus pages 410 make 600 of the 640
    // width, and their height of 470 stays below 540. Check these sums when one of the numbers
    // changes.
    int baseUIWidth_ = 640;
    int baseUIHeight_ = 540;
    bool baseUIHasFixedSize_ = true;
    // Starts as the text "0" and not as an empty string, unlike the text identifiers below, so a
    // test for isEmpty does not detect an unset image.
    QString baseUIBgImageID_ = QStringLiteral("0");
    QString baseUIBgImageIDRtL_ = QStringLiteral("0");
    QString baseUITextID1_;
    QString baseUITextID2_;
    QString baseUITextID3_;
    QString baseUITextID4_;
    QString baseUITextID5_;
    QString baseUITextID6_;
    QString baseUITextID7_;
    QString baseUITextID8_;
    QString baseUITextID9_;
    QString defaultTextColor_;
    bool isApplyBtnShown_ = true;
    bool isDefaultBtnShown_ = true;
    // The five items must start as null: the setters and the destructor delete whatever the
    // pointer holds, and an uninitialised one would be deleted as if it were an object. Each needs
    // its own object, since one item stored in two slots would be deleted twice.
    IBehaviorItemManager* baseUIBehaviorItem1_ = nullptr;
    IBehaviorItemManager* baseUINtfBehaviorItem1_ = nullptr;
    IBehaviorItemManager* baseUIBehaviorItem2_ = nullptr;
    IBehaviorItemManager* baseUINtfBehaviorItem2_ = nullptr;
    IBehaviorItemManager* baseUIBehaviorItem3_ = nullptr;
    int selectorsUIHostWidgetMinWidth_ = 190;
    int selectorsUIHostWidgetMinHeight_ = 24;
    int selectorsUIHostWidgetMaxWidth_ = 190;
    int selectorsUIHostWidgetMaxHeight_ = 24;
    QStringList selectorsUIParamNames_;
    QStringList selectorsUIParamValues_;
    QString tableOfContentUIPluginFile_;
    int tableOfContentUIHostWidgetMinWidth_ = 190;
    int tableOfContentUIHostWidgetMinHeight_ = 470;
    int tableOfContentUIHostWidgetMaxWidth_ = 190;
    int tableOfContentUIHostWidgetMaxHeight_ = 470;
    QStringList tableOfContentUIParamNames_;
    QStringList tableOfContentUIParamValues_;
    QString pagesUIPluginFile_;
    int pagesUIHostWidgetMinWidth_ = 410;
    int pagesUIHostWidgetMinHeight_ = 470;
    int pagesUIHostWidgetMaxWidth_ = 410;
    int pagesUIHostWidgetMaxHeight_ = 470;
    QStringList pagesUIParamNames_;
    QStringList pagesUIParamValues_;
    QStringList waitDialogParamNames_;
    QStringList waitDialogParamValues_;
};
