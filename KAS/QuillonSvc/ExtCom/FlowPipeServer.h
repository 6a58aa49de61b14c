#pragma once
// The pipe server of a set of flows, shared by the printer's broker and the software-update control pipe.
// One listener always waits for the next client; the client's first 4-byte value picks its flow, which runs
// on the listener thread that accepted the connection, so its records move straight on the pipe without a
// thread of their own. A value the server does not carry ends the connection at once. Finished listeners are
// deleted by a clean-up worker, never on their own thread.
//
// Threads: the owner's (StartServing, StopServing); every listener's (the three callbacks, and the flow it
// serves); the clean-up worker's. Lock order: state lock before client lock. The callbacks take the client
// lock only by polling and give up once the server is closing, because StopServing holds it while it waits
// for the listener threads.
#include "ExtCom/IComFlowSupervisor.h"
#include "Logger/ILogger.h"
#include "PipeListener/IPipeListenerEvent.h"
#include "PipeListener/ListenerBookkeeping.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillon {

class FlowPipeServer : public IPipeListenerEvent {
public:
    static constexpr int kStateCreated = 0;
    static constexpr int kStateServing = 1;
    static constexpr int kStateClosing = 2;

    // What the server hands to every flow it starts (null for what its flows do not use).
    struct FlowCollaborators {
        PrinterInstance* printer = nullptr;
        IBidiCom* communication = nullptr;
        IStatusManager* statusManager = nullptr;
        IGloNotExtComManager* notificationManager = nullptr;
        IChkSwUpdManager* updateManager = nullptr;
    };

    // ownerClass names the owner in log lines ("ExtComManager"); logContext is appended to them (it may be
    // empty); flows are the flow numbers this pipe carries.
    FlowPipeServer(ILogger* logger, const std::u16string& pipeName, const char16_t* ownerClass,
                   std::vector<uint32_t> flows);
    // Stops serving when the owner did not.
    ~FlowPipeServer() override;
    FlowPipeServer(const FlowPipeServer&) = delete;
    FlowPipeServer& operator=(const FlowPipeServer&) = delete;

    void OnClientConnected(IPipeListener* listener) override;
    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

protected:
    // Starts the clean-up worker and the first listener. 1 when the pipe is served; 0 when already started
    // or the first listener cannot be made or started (then nothing is left running).
    int StartServing(const FlowCollaborators& collaborators, const std::u16string& logContext);
    // Ends every connection (flows first, then their listeners, without disconnection callbacks) and deletes
    // every listener and flow. Nothing is called back afterwards. Safe to call twice.
    void StopServing();
    int ServerState() const { return state_.load(); }
    ILogger* Logger() const { return logger_; }

private:
    int CreateListener();
    bool Carries(int flowNumber) const;

    ILogger* logger_;
    std::u16string pipeName_;
    const char16_t* ownerClass_;
    std::vector<uint32_t> flows_;
    std::u16string logContext_;
    std::atomic<int> state_{kStateCreated};
    FlowCollaborators collaborators_;
    std::map<IPipeListener*, IComFlowSupervisor*> clients_; // every live listener, with its flow once known
    std::vector<IPipeListener*> finished_;
    std::mutex clientLock_;
    std::mutex stateLock_;
    std::unique_ptr<ListenerReaper> cleanup_;
};

} // namespace quillon
