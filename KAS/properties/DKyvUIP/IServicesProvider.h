#pragma once
// The host's services provider: it serves the behaviour requests of the host's services pipe with the
// service plug-ins' managers and pushes their notifications to the subscribed clients. OnNotification is a
// virtual slot of this meta-object, so the service managers' signals reach an implementation that declares
// no meta-object of its own.
#include <QObject>
#include <QString>
#include <QStringList>

class IServicesProvider : public QObject {
    Q_OBJECT

public:
    IServicesProvider() : QObject(nullptr) {}
    ~IServicesProvider() override = default;

public slots:
    virtual void OnNotification(QString serviceType, int notificationType, QStringList valuesList) = 0;

public:
    // Loads the services and opens the pipe; true when running (at once when running already).
    virtual bool Initialize() = 0;
};
