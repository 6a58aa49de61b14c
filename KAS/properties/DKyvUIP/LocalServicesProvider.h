#pragma once
// The host's local services provider: it loads the service plug-ins named in the services file (root
// "ServiceItemList"), keeps one instance of the services pipe "\\.\pipe\" + PipeRoot + PipeID waiting for
// the next client, routes each request by its header's service type to that service's manager, and pushes
// the managers' notifications to the instances subscribed to them (key: service type "_" notification type).
//
// Threads: the GUI thread constructs it, runs Initialize and the pushes (OnNotification) and destroys it;
// each listener's thread reports its connection, client type and end; each supervisor's thread dispatches
// its request. A service manager runs one request at a time. Listeners and supervisors that have ended are
// deleted by the provider's clean-up thread, once their threads have ended; the teardown deletes the rest.
// Locks are taken in the order teardown gate, listeners lock, subscriptions lock.
#include "IServicesProvider.h"
#include "IServicesProviderClientSupervisorEvent.h"
#include "IServicesProviderListenerEvent.h"
#include "criticalsection/CriticalSection.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <shared_mutex>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

class IServiceManager;
class IServicesProviderClientSupervisor;
class IServicesProviderListener;
class ITransversalServicesProvider;

class LocalServicesProvider : public IServicesProvider,
                              public IServicesProviderListenerEvent,
                              public IServicesProviderClientSupervisorEvent {
public:
    static constexpr int kStateIdle = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopping = 2;

    // Takes "PipeRoot", "PipeID" and "ServiceFileName" from the parallel lists (first occurrence; absent:
    // empty). host is not owned and must outlive the provider.
    LocalServicesProvider(ITransversalServicesProvider* host, const QStringList& names, const QStringList& values);
    ~LocalServicesProvider() override;

    bool Initialize() override;
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;

    bool OnConnecting(IServicesProviderListener* listener) override;
    void OnDisconnecting(IServicesProviderListener* listener) override;
    void OnGettingClientType(IServicesProviderListener* listener) override;
    bool OnServiceRequestDispatching(IServicesProviderListener* listener, QString& request, QString& answer) override;

    int GetState() const { return state_.load(); }
    const std::u16string& GetPipeName() const { return pipeName_; }
    // The service types of the routing table, in order.
    QStringList GetServiceTypes() const { return services_.keys(); }
    // Listeners alive (served, waiting or not yet cleaned up), for tests of the clean-up.
    size_t CountListeners();

private:
    struct Service {
        IServiceManager* manager = nullptr;
        std::mutex requestLock; // one request at a time
    };

    bool LoadServices();
    // Starts a listener waiting for the next client; with unlessOneWaits nothing is started while one waits.
    bool StartNewListener(bool unlessOneWaits = false);
    void Uninitialize();
    void CleanUp();
    // Waits until the clean-up thread has deleted everything queued so far.
    void DrainCleanUp();
    void Log(const char16_t* level, const char16_t* format, const char16_t* method) const;

    std::atomic<int> state_{kStateIdle};
    ITransversalServicesProvider* host_;
    std::u16string pipeName_;
    QMap<QString, std::shared_ptr<Service>> services_;
    std::map<IServicesProviderListener*, IServicesProviderClientSupervisor*> listeners_;
    std::set<IServicesProviderListener*> waiting_; // started and not yet taken by a client
    criticalsection::CriticalSection listenersLock_;
    // Held exclusively by the teardown; the ends of clients share it, so that ends at the same moment do not
    // take each other for the teardown (each then moves its listener to the clean-up).
    std::shared_mutex teardownGate_;
    std::map<IServicesProviderListener*, QString> subscriptions_;
    criticalsection::CriticalSection subscriptionsLock_;
    QString pipeRoot_;
    QString pipeId_;
    QString serviceFileName_;

    // The clean-up thread and what it is to delete.
    std::mutex cleanUpLock_;
    std::condition_variable cleanUpWake_;
    std::deque<std::pair<IServicesProviderListener*, IServicesProviderClientSupervisor*>> finished_;
    bool cleaningUp_ = false;
    bool cleanUpStop_ = false;
    std::thread cleanUpThread_;
};

class FactoryServicesProvider {
public:
    // A LocalServicesProvider for the type "Local", null for any other type. Owned by the caller.
    static std::unique_ptr<IServicesProvider> Build(ITransversalServicesProvider* host, const QString& providerType,
                                                    QStringList* names, QStringList* values);
};
