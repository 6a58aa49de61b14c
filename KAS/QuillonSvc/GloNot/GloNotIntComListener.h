#pragma once
#include "ExtCom/IComFlowSupervisor.h"
#include "Logger/ILogger.h"
#include "Notification/IGloNotExtComManager.h"
#include "PipeListener/IPipeListenerEvent.h"
#include "PipeListener/ListenerBookkeeping.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillon {

// The internal listener pipe "\\.\pipe\GloNotIntComListener" + "AppUniqueID": clients of this process only,
// each connection running flow 3 (one notification request). While a client is served the next instance
// already listens, so the pipe never vanishes between two requests (a sender that finds it absent pauses
// 500 ms); the notification manager serialises the records themselves.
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

    std::atomic<int> state_{0};
    ILogger* logger_;
    std::u16string pipeName_;
    std::map<IPipeListener*, IComFlowSupervisor*> clients_; // every live instance, with its flow once known
    std::vector<IPipeListener*> finished_;
    std::mutex clientLock_;
    std::mutex stateLock_;
    IGloNotExtComManager* manager_ = nullptr;
    std::unique_ptr<ListenerReaper> cleanup_; // deletes finished listeners, woken when one is queued
};

} // namespace quillon
