#pragma once
#include "ExtCom/IComFlowSupervisor.h"
#include "Logger/ILogger.h"
#include "Notification/IGloNotExtComManager.h"
#include "PipeListener/IPipeListenerEvent.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Poco {
class Timer;
class ThreadPool;
} // namespace Poco

namespace quillon {

// The internal listener pipe "\\.\pipe\GloNotIntComListener" + "AppUniqueID": one client at a time, of this
// process only, running flow 3 (one notification request per connection).
class GloNotIntComListener : public IPipeListenerEvent {
public:
    GloNotIntComListener(ILogger* logger, const std::u16string& pipeName);
    ~GloNotIntComListener() override;

    // Starts the first instance; 1 on success. The manager must outlive this object.
    int Initialize(IGloNotExtComManager* manager);

    void OnClientConnected(IPipeListener* listener) override;
    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

private:
    int CreateListener();
    bool LockClients();
    void OnCleanupTimer(Poco::Timer& timer);

    std::atomic<int> state_{0};
    ILogger* logger_;
    std::u16string pipeName_;
    IPipeListener* current_ = nullptr;
    IComFlowSupervisor* flow_ = nullptr;
    std::vector<IPipeListener*> finished_;
    std::mutex clientLock_;
    std::mutex stateLock_;
    IGloNotExtComManager* manager_ = nullptr;
    std::unique_ptr<Poco::Timer> cleanupTimer_;
    std::unique_ptr<Poco::ThreadPool> cleanupPool_;
};

} // namespace quillon
