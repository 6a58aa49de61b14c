/*
 * Keeps the description of one sheet in memory: its plug-in file, its type names, its container
 * IDs, its parameters and the behaviours attached to it. The setters and the two Add methods fill
 * the record, and a sheet frame is later built from it and reads it back. The getters for lists
 * hand out the stored lists themselves, so a caller's change lands in the record.
 */
#pragma once
#include "ISheetUIItemManager.h"

class SheetUIItemManager : public ISheetUIItemManager {
public:
    SheetUIItemManager() = default;
    /* Added behaviours belong to this record, so they must come from new and be deleted nowhere
       else. */
    ~SheetUIItemManager() override { qDeleteAll(behaviorItems_); }
    SheetUIItemManager(const SheetUIItemManager&) = delete;
    SheetUIItemManager& operator=(const SheetUIItemManager&) = delete;

    QString GetType() override { return type_; }
    QString GetFactoryType() override { return factoryType_; }
    QString GetFile() override { return file_; }
    QString GetContainerID() override { return containerID_; }
    QString GetHostContainerID() override { return hostContainerID_; }
    bool HasHostContainer() override { return !hostContainerID_.isEmpty(); }
    QStringList& GetParamNames() override { return paramNames_; }
    QStringList& GetParamValues() override { return paramValues_; }
    QList<IBehaviorItemManager*>* GetBehaviorItemList() override { return &behaviorItems_; }
    void SetType(const QString& type) override { type_ = type; }
    void SetFactoryType(const QString& factoryType) override { factoryType_ = factoryType; }
    void SetFile(const QString& file) override { file_ = file; }
    void SetContainerID(const QString& id) override { containerID_ = id; }
    void SetHostContainerID(const QString& id) override { hostContainerID_ = id; }
    /* Both lists grow together, so index i pairs a name with its value; repeated names stay. */
    void AddParam(const QString& name, const QString& value) override {
        paramNames_.append(name);
        paramValues_.append(value);
    }
    void AddBehaviorItem(IBehaviorItemManager* behavior) override { behaviorItems_.append(behavior); }

private:
    QString type_;
    QString factoryType_;
    QString file_;
    QString containerID_;
    QString hostContainerID_;
    QStringList paramNames_;
    QStringList paramValues_;
    QList<IBehaviorItemManager*> behaviorItems_;
};
