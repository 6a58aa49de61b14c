#pragma once
// One item of the services file: the service plug-in to load, the manager it is to make and the service
// type under which the host routes requests to it, with the manager's parameters (two parallel lists).
#include <QString>
#include <QStringList>

class IServiceItemManager {
public:
    virtual ~IServiceItemManager() = default;
    // The key by which the plug-in's factory chooses the manager class.
    virtual QString GetName() = 0;
    // The routing key of behaviour headers and the first part of subscription keys.
    virtual QString GetType() = 0;
    // The plug-in's file name, beside the program.
    virtual QString GetFile() = 0;
    virtual QStringList& GetParamNames() = 0;
    virtual QStringList& GetParamValues() = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetType(const QString& type) = 0;
    virtual void SetFile(const QString& file) = 0;
    virtual void AddParam(const QString& name, const QString& value) = 0;
};
