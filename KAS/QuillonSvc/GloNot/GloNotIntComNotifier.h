#pragma once
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "PipeListener/IPipeListenerEvent.h"
#include "Thread/GenericThreadManager.h"
#include "PipeListener/ListenerBookkeeping.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class Event;
}

namespace quillon {

// The internal notifier pipe "\\.\pipe\GloNotIntComNotifier" + "AppUniqueID": every printer's pipe client
// (kind 4) stays connected; when the new-client event is signalled the thread writes 1 to each of them.
class GloNotIntComNotifier : public IPipeListenerEvent, public GenericThreadManager {
public:
    GloNotIntComNotifier(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params);
    ~GloNotIntComNotifier() override;

    // Starts the thread and the first instance; 1 on success.
    int Initialize();

    void OnClientConnected(IPipeListener* listener) override;
    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

    void ThreadProcessing() override;

private:
    int CreateListener();
    bool LockClients();

    std::atomic<int> state_{0};
    std::unique_ptr<platform::Event> newClientEvent_;
    std::u16string pipeName_;
    IAppParamManager* params_;
    std::map<IPipeListener*, int> clients_; // 1 until the client announced kind 4, then 0
    std::vector<IPipeListener*> finished_;
    std::mutex clientLock_;
    std::mutex stateLock_;
    std::unique_ptr<ListenerReaper> cleanup_; // deletes finished listeners, woken when one is queued
};

} // namespace quillon
