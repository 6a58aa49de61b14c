#pragma once
// A sheet of the model description: the frame kind, the widget's type key and plug-in file, its place among
// the page's containers, its parameters and its behaviour records (owned).
#include "IBehaviorItemManager.h"

#include <QList>
#include <QString>
#include <QStringList>

class ISheetUIItemManager {
public:
    // Deletes every behaviour record.
    virtual ~ISheetUIItemManager() = default;
    virtual QString GetType() = 0;
    virtual QString GetFactoryType() = 0;
    virtual QString GetFile() = 0;
    virtual QString GetContainerID() = 0;
    virtual QString GetHostContainerID() = 0;
    // True when the sheet nests in an earlier sheet of its page (its host container ID is not empty).
    virtual bool HasHostContainer() = 0;
    virtual QStringList& GetParamNames() = 0;
    virtual QStringList& GetParamValues() = 0;
    virtual QList<IBehaviorItemManager*>* GetBehaviorItemList() = 0;
    virtual void SetType(const QString& type) = 0;
    virtual void SetFactoryType(const QString& factoryType) = 0;
    virtual void SetFile(const QString& file) = 0;
    virtual void SetContainerID(const QString& id) = 0;
    virtual void SetHostContainerID(const QString& id) = 0;
    // Appends the pair; an earlier pair of the same name stays first.
    virtual void AddParam(const QString& name, const QString& value) = 0;
    // Appends the behaviour; the sheet record owns it from now on.
    virtual void AddBehaviorItem(IBehaviorItemManager* behavior) = 0;
};
