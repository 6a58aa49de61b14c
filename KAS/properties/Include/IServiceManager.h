#pragma once
// A service of the properties host, made by a service plug-in: it executes the behaviour requests of one kind
// of service and announces events with SignalNotification. The host creates it with the plug-in's factory,
// initializes it once, connects its signal to its own OnNotification, hands it the requests whose header
// names its service type and deletes it when it ends.
#include <QObject>
#include <QString>
#include <QStringList>

class IServiceManager : public QObject {
    Q_OBJECT

public:
    IServiceManager() : QObject(nullptr) {}
    ~IServiceManager() override = default;

    // True when the manager can serve requests; at once true when it is initialized already.
    virtual bool Initialize() = 0;

    // Executes the request body (read under the name "Behavior:Body"; the header may still stand before it)
    // with the header's parameters (keys in ascending order, values parallel). True with the trimmed answer
    // body in answerText; false when the request was not executed or failed (answerText may then hold an
    // answer with message type 3, which the host does not send). False without reading when not initialized.
    virtual bool ExecuteRequest(const QString& bodyText, const QStringList& headerKeys, const QStringList& headerValues,
                                QString& answerText) = 0;

signals:
    void SignalNotification(QString serviceType, int notificationType, QStringList valuesList);

public slots:
    // A notification of an inner manager: logged and emitted again with the same arguments.
    virtual void OnNotification(QString serviceType, int notificationType, QStringList valuesList) = 0;
};
