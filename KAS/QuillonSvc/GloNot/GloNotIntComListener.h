#pragma once
#include "GloNot/IGloNotIntComListener.h"
#include "Logger/ILogger.h"
#include "PipeListener/IComFlowSupervisor.h"
#include "Notification/IGloNotExtComManager.h"
#include "PipeListener/PipeServerShell.h"

#include <string>

namespace quillon {

// The internal listener pipe "\\.\pipe\GloNotIntComListener" + "AppUniqueID": clients of this process only,
// each connection running flow 3 (one notification request). While a client is served the next instance
// already listens, so the pipe never vanishes between two requests (a sender that finds it absent pauses
// 500 ms); the notification manager serialises the records themselves.
// Each live instance is recorded with its flow once the client is known (null before).
class GloNotIntComListener : public IGloNotIntComListener, public PipeServerShell<IComFlowSupervisor*> {
public:
    // build makes each client's flow (flow 3).
    GloNotIntComListener(ILogger* logger, const std::u16string& pipeName, ComFlowBuilder build);
    ~GloNotIntComListener() override;

    // Starts the first instance; 1 on success. The manager must outlive this object.
    int Initialize(IGloNotExtComManager* manager) override;

    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

private:
    ILogger* logger_;
    ComFlowBuilder build_;
    IGloNotExtComManager* manager_ = nullptr;
};

} // namespace quillon
