#pragma once
#include "AppParam/IAppParamManager.h"
#include "GloNot/IGloNotIntComNotifier.h"
#include "Logger/ILogger.h"
#include "PipeListener/PipeServerShell.h"
#include "Thread/GenericThreadManager.h"

#include <memory>
#include <string>

namespace platform {
class Event;
}

namespace quillon {

// The internal notifier pipe "\\.\pipe\GloNotIntComNotifier" + "AppUniqueID": every printer's pipe client
// (kind 4) stays connected; when the new-client event is signalled the thread writes 1 to each of them.
// Each live instance is recorded with 1 until its client announced kind 4, then 0.
class GloNotIntComNotifier : public IGloNotIntComNotifier, public PipeServerShell<int>, public GenericThreadManager {
public:
    GloNotIntComNotifier(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params);
    ~GloNotIntComNotifier() override;

    // Starts the thread and the first instance; 1 on success.
    int Initialize() override;

    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

    void ThreadProcessing() override;

private:
    bool MakeEntry(IPipeListener* listener, int* unannounced) override;

    std::unique_ptr<platform::Event> newClientEvent_;
    IAppParamManager* params_;
};

} // namespace quillon
