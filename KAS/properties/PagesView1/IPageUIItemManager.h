#pragma once
// A page of the model description: its look, its parameters and its sheets. The record owns its sheet
// records; accessors copy texts out and hand out the parameter lists and the sheet list for changes in place.
#include "ISheetUIItemManager.h"

#include <QList>
#include <QString>
#include <QStringList>

class IPageUIItemManager {
public:
    // Deletes every sheet record.
    virtual ~IPageUIItemManager() = default;
    virtual int GetPageID() = 0;
    virtual QString GetTitleBgImageID() = 0;
    virtual QString GetTitleBgImageIDRtL() = 0;
    virtual QString GetIconID() = 0;
    virtual QString GetDescriptionID() = 0;
    virtual int GetMinWidth() = 0;
    virtual bool GetHasFixedSize() = 0;
    virtual int GetMinHostHeight() = 0;
    virtual int GetDefaultSheetUIMinWidth() = 0;
    virtual bool GetDefaultSheetUIHasFixedSize() = 0;
    virtual QStringList& GetParamNames() = 0;
    virtual QStringList& GetParamValues() = 0;
    virtual QList<ISheetUIItemManager*>* GetSheetUIItemList() = 0;
    virtual void SetPageID(int pageID) = 0;
    virtual void SetTitleBgImageID(const QString& id) = 0;
    virtual void SetTitleBgImageIDRtL(const QString& id) = 0;
    virtual void SetIconID(const QString& id) = 0;
    virtual void SetDescriptionID(const QString& id) = 0;
    virtual void SetMinWidth(int width) = 0;
    virtual void SetHasFixedSize(bool fixed) = 0;
    virtual void SetMinHostHeight(int height) = 0;
    virtual void SetDefaultSheetUIMinWidth(int width) = 0;
    virtual void SetDefaultSheetUIHasFixedSize(bool fixed) = 0;
    // Appends the pair; an earlier pair of the same name stays first.
    virtual void AddParam(const QString& name, const QString& value) = 0;
    // Appends the sheet; the page record owns it from now on.
    virtual void AddSheetUIItem(ISheetUIItemManager* sheet) = 0;
};
