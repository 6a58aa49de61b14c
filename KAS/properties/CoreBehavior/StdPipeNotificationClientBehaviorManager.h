#pragma once
// The notification transport of the behaviours: a Post with a subscription (method 16, M_CONNECTNTF) for the
// service type "SingleSetting" or "Info01" with a "NotificationType" header parameter starts the notification
// client with the whole message; one with method 17 (M_DISCONNECTNTF) stops it (nothing is sent: the
// connection is closed). Every pushed notification is emitted as SignalNotification with the service type and
// notification type of the last Post whose header was read; receivers on another thread get it queued.
//
// Threads: Initialize, Post, Get and the destructor on the owner's thread; OnProcessingData and the signal on
// the client's worker. The service type and notification type are shared under a lock.
#include "GenericPipeTransport.h"
#include "IServiceProviderNtfPipeClientEvent.h"

#include <QString>
#include <memory>
#include <mutex>
#include <string>

class ITransversalServicesProvider;
class IServiceProviderNtfPipeClient;

class StdPipeNotificationClientBehaviorManager : public GenericPipeTransport,
                                                 public IServiceProviderNtfPipeClientEvent {
    Q_OBJECT

public:
    StdPipeNotificationClientBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                             const QStringList& values);
    // Stops and deletes the client first.
    ~StdPipeNotificationClientBehaviorManager() override;

    // Starts or stops the notification client (see above). Get always gives an empty text: this transport
    // keeps no answer.
    bool Post(QString& message) override;

    void OnProcessingData(QStringList* values) override;

    // For the tests: whether the client holds an accepted subscription now.
    bool IsSubscribed() const;

protected:
    // Builds the notification client for the pipe name.
    bool PrepareClient() override;

private:
    std::unique_ptr<IServiceProviderNtfPipeClient> client_;
    mutable std::mutex typesMutex_; // serviceType_ and notificationType_, written by Post, read by the worker
    QString serviceType_;
    int notificationType_ = 0;
};
