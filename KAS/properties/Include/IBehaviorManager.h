#pragma once
// The contract of every behaviour and of every transport under one: built with the host context and two
// parallel parameter lists (keys and values; a key's value stands at the key's first index, keys compare
// with case, a missing key gives empty text), then Initialize, then any number of Post, each normally
// followed by Get, then deletion through the virtual destructor by the owner. A manager owns its transport.
//
// Threads: every operation runs on the owner's thread (the host's GUI thread). A manager whose transport
// pushes notifications re-emits them through SignalNotification on its own thread (queued across threads).
// Nothing here throws; failures are false results with a "[fail]" line in the host's log.
#include <QObject>
#include <QString>
#include <QStringList>

class IBehaviorManager : public QObject {
    Q_OBJECT

public:
    IBehaviorManager() : QObject(nullptr) {}
    ~IBehaviorManager() override = default;

signals:
    void SignalNotification(QString serviceType, int notificationType, QStringList valuesList);

public slots:
    // What a manager does with a notification of its transport: the request managers log and drop it, the
    // notification managers re-emit it unchanged.
    virtual void OnNotification(QString serviceType, int notificationType, QStringList valuesList) = 0;

public:
    // Prepares the manager; true when it is ready, and at once when it was ready already.
    virtual bool Initialize() = 0;
    // The service type whose service manager answers this behaviour ("SingleSetting", "DeviceCom01", "Info01",
    // "Standby01", "Lamination01"); empty for the trivial manager and for the transports.
    virtual QString GetServiceType() = 0;
    // Hands a request to the behaviour. A manager may rewrite the caller's text (it puts its header in front).
    // Blocks until the request has been answered or failed, keeping the thread's event loop running.
    virtual bool Post(QString& message) = 0;
    // Fills message with the answer to the last Post.
    virtual bool Get(QString& message) = 0;
};
