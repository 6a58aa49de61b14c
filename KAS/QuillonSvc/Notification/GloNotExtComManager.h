#pragma once
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "Notification/IGloNotExtComManager.h"
#include "Notification/NotificationClientEntry.h"
#include "PipeListener/IPipeListenerEvent.h"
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

constexpr const char16_t* kNotificationPipePrefix = u"\\\\.\\pipe\\QUILLON_NOTIFICATION";
constexpr const char16_t* kNewClientEventPrefix = u"Global\\GloNotECMNewClient";

// The notification pipe server. Clients write their kind (5 or 2026) and then only read records; each client
// of a known kind signals "Global\GloNotECMNewClient" + "AppUniqueID" so that every printer sends its state
// again. Other kinds are dropped at once.
class GloNotExtComManager : public IGloNotExtComManager, public IPipeListenerEvent {
public:
    GloNotExtComManager(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params);
    ~GloNotExtComManager() override;

    int Initialize() override;
    int SendNotification(int32_t kind, const uint8_t* request, int requestSize) override;

    void OnClientConnected(IPipeListener* listener) override;
    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

private:
    int CreateListener();
    bool LockClients();

    std::atomic<int> state_{0};
    ILogger* logger_;
    std::unique_ptr<platform::Event> newClientEvent_;
    std::u16string pipeName_;
    IAppParamManager* params_;
    std::map<IPipeListener*, std::unique_ptr<NotificationClientEntry>> clients_;
    std::vector<IPipeListener*> finished_;
    std::mutex clientLock_;
    std::mutex stateLock_;
    std::unique_ptr<ListenerReaper> cleanup_; // deletes finished listeners, woken when one is queued
};

} // namespace quillon
