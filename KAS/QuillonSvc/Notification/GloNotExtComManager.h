#pragma once
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "Notification/IGloNotExtComManager.h"
#include "Notification/NotificationClientEntry.h"
#include "PipeListener/PipeServerShell.h"
#include "centrepipes/PipeNames.h"

#include <memory>
#include <string>

namespace platform {
class Event;
}

namespace quillon {

constexpr const char16_t* kNotificationPipePrefix = centrepipes::kNotificationPipePrefixW;
constexpr const char16_t* kNewClientEventPrefix = u"Global\\GloNotECMNewClient";

// The notification pipe server. Clients write their kind (5 or 2026) and then only read records; each client
// of a known kind signals "Global\GloNotECMNewClient" + "AppUniqueID" so that every printer sends its state
// again. Other kinds are dropped at once.
class GloNotExtComManager : public IGloNotExtComManager,
                            public PipeServerShell<std::unique_ptr<NotificationClientEntry>> {
public:
    GloNotExtComManager(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params);
    ~GloNotExtComManager() override;

    int Initialize() override;
    int SendNotification(int32_t kind, const uint8_t* request, int requestSize) override;

    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

private:
    bool MakeEntry(IPipeListener* listener, std::unique_ptr<NotificationClientEntry>* entry) override;

    ILogger* logger_;
    std::unique_ptr<platform::Event> newClientEvent_;
    IAppParamManager* params_;
};

} // namespace quillon
