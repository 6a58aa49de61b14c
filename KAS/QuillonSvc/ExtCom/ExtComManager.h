#pragma once
#include "ExtCom/IComFlowSupervisor.h"
#include "ExtCom/IExtComManager.h"
#include "Logger/ILogger.h"
#include "PipeListener/IPipeListenerEvent.h"
#include "PipeListener/ListenerBookkeeping.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillon {

// The broker of one printer. One pipe instance always waits for the next client; each client writes its flow
// number (1 language monitor, 2 SDK) and gets a flow on its own thread, deleted when the client leaves.
// Other flow numbers are refused: the connection is closed at once. Finished listeners are deleted by a
// clean-up worker, never on their own thread.
class ExtComManager : public IExtComManager, public IPipeListenerEvent {
public:
    ExtComManager(ILogger* logger, const std::u16string& pipeName);
    ~ExtComManager() override;

    int Initialize(PrinterInstance* printer, IBidiCom* communication, IStatusManager* statusManager,
                   ILocNotSupervisor* notifier) override;

    void OnClientConnected(IPipeListener* listener) override;
    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

private:
    int CreateListener();
    bool LockClients();

    std::atomic<int> state_{0};
    ILogger* logger_;
    PrinterInstance* printer_ = nullptr;
    IBidiCom* communication_ = nullptr;
    IStatusManager* statusManager_ = nullptr;
    ILocNotSupervisor* notifier_ = nullptr;
    std::map<IPipeListener*, IComFlowSupervisor*> clients_;
    std::vector<IPipeListener*> finished_;
    std::mutex clientLock_;
    std::mutex stateLock_;
    std::unique_ptr<ListenerReaper> cleanup_; // deletes finished listeners, woken when one is queued
    std::u16string pipeName_;
    std::u16string printerName_;
};

} // namespace quillon
