/*
 * Holds one page's settings as plain values with defaults; PagesView1Manager completes them and
 * PageUIManager lays the page out from them. Parameters live in two parallel lists, and the sheet
 * records are pointers that the page record owns. Nothing is checked here: a setter stores what it
 * gets, and a value that is not set keeps its default.
 */
#pragma once
#include "IPageUIItemManager.h"

class PageUIItemManager : public IPageUIItemManager {
public:
    PageUIItemManager() = default;
    ~PageUIItemManager() override { qDeleteAll(sheetItems_); }
    /* A copy would hold the same sheet pointers and delete them a second time. */
    PageUIItemManager(const PageUIItemManager&) = delete;
    PageUIItemManager& operator=(const PageUIItemManager&) = delete;

    int GetPageID() override { return pageID_; }
    QString GetTitleBgImageID() override { return titleBgImageID_; }
    QString GetTitleBgImageIDRtL() override { return titleBgImageIDRtL_; }
    QString GetIconID() override { return iconID_; }
    QString GetDescriptionID() override { return descriptionID_; }
    int GetMinWidth() override { return minWidth_; }
    bool GetHasFixedSize() override { return hasFixedSize_; }
    int GetMinHostHeight() override { return minHostHeight_; }
    int GetDefaultSheetUIMinWidth() override { return defaultSheetUIMinWidth_; }
    bool GetDefaultSheetUIHasFixedSize() override { return defaultSheetUIHasFixedSize_; }
    /* Returned by reference, so a caller could change one list alone; AddParam keeps the two in
       step. */
    QStringList& GetParamNames() override { return paramNames_; }
    QStringList& GetParamValues() override { return paramValues_; }
    QList<ISheetUIItemManager*>* GetSheetUIItemList() override { return &sheetItems_; }
    void SetPageID(int pageID) override { pageID_ = pageID; }
    void SetTitleBgImageID(const QString& id) override { titleBgImageID_ = id; }
    void SetTitleBgImageIDRtL(const QString& id) override { titleBgImageIDRtL_ = id; }
    void SetIconID(const QString& id) override { iconID_ = id; }
    void SetDescriptionID(const QString& id) override { descriptionID_ = id; }
    void SetMinWidth(int width) override { minWidth_ = width; }
    void SetHasFixedSize(bool fixed) override { hasFixedSize_ = fixed; }
    void SetMinHostHeight(int height) override { minHostHeight_ = height; }
    void SetDefaultSheetUIMinWidth(int width) override { defaultSheetUIMinWidth_ = width; }
    void SetDefaultSheetUIHasFixedSize(bool fixed) override { defaultSheetUIHasFixedSize_ = fixed; }
    /* Appends without looking for the name, so after a repeated name an indexOf lookup still finds
       the first value. */
    void AddParam(const QString& name, const QString& value) override {
        paramNames_.append(name);
        paramValues_.append(value);
    }
    /* Takes ownership: the destructor deletes the sheet. */
    void AddSheetUIItem(ISheetUIItemManager* sheet) override { sheetItems_.append(sheet); }

private:
    int pageID_ = -1;
    QString titleBgImageID_ = QStringLiteral("0");
    QString titleBgImageIDRtL_ = QStringLiteral("0");
    QString iconID_ = QStringLiteral("0");
    QString descriptionID_ = QStringLiteral("0");
    int minWidth_ = 410;
    bool hasFixedSize_ = true;
    int minHostHeight_ = 414;
    /* Matches minWidth_ less the margin of 3 that PageUIManager leaves on each side: 410 - 2 * 3 =
       404. */
    int defaultSheetUIMinWidth_ = 404;
    bool defaultSheetUIHasFixedSize_ = true;
    QStringList paramNames_;
    QStringList paramValues_;
    QList<ISheetUIItemManager*> sheetItems_;
};
