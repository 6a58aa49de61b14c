#pragma once
// The host's notification behaviour: it subscribes to the services' notifications through a behaviour and
// hands each one on through SignalNotification.
#include <QObject>
#include <QString>
#include <QStringList>

class INotificationBehaviorManager : public QObject {
    Q_OBJECT

public:
    INotificationBehaviorManager() : QObject(nullptr) {}
    ~INotificationBehaviorManager() override = default;

    // Loads the behaviour once; true when initialised.
    virtual bool Initialize() = 0;
    // Subscribes; true when subscribed afterwards.
    virtual bool Connect() = 0;
    // Unsubscribes; true when unsubscribed afterwards.
    virtual bool Disconnect() = 0;

signals:
    void SignalNotification(QString serviceType, int notificationType, QStringList valuesList);
};
