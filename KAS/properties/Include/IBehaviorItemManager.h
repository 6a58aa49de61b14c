#pragma once
// One behaviour the host asks the behaviour plug-in for: its type, the plug-in file beside the program and
// the parameters handed to the plug-in's factory (two parallel lists matched by index).
#include <QString>
#include <QStringList>

class IBehaviorItemManager {
public:
    virtual ~IBehaviorItemManager() = default;
    virtual QString GetType() = 0;
    virtual QString GetFile() = 0;
    virtual QStringList& GetParamNames() = 0;
    virtual QStringList& GetParamValues() = 0;
    virtual void SetType(const QString& type) = 0;
    virtual void SetFile(const QString& file) = 0;
    // Appends the pair; a name already present gets a second entry.
    virtual void SetParamList(const QString& name, const QString& value) = 0;
};
