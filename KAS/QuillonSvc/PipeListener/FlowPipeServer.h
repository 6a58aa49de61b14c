#pragma once
// The pipe server of a set of flows, shared by the printer's broker and the software-update control pipe.
// One listener always waits for the next client; the client's first 4-byte value picks its flow, which runs
// on the listener thread that accepted the connection, so its records move straight on the pipe without a
// thread of their own. A value the server does not carry ends the connection at once. Finished listeners are
// deleted by a clean-up worker, never on their own thread.
//
// The listener shell (threads, locks, clean-up) is PipeServerShell's.
#include "PipeListener/IComFlowSupervisor.h"
#include "Logger/ILogger.h"
#include "PipeListener/PipeServerShell.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// Each live listener is recorded with its flow once the flow number is known (null before).
class FlowPipeServer : public PipeServerShell<IComFlowSupervisor*> {
public:
    // What the server hands to every flow it starts (null for what its flows do not use).
    struct FlowCollaborators {
        PrinterInstance* printer = nullptr;
        IBidiCom* communication = nullptr;
        IStatusManager* statusManager = nullptr;
        IGloNotExtComManager* notificationManager = nullptr;
        IChkSwUpdManager* updateManager = nullptr;
    };

    // ownerClass names the owner in log lines ("ExtComManager"); logContext is appended to them (it may be
    // empty); flows are the flow numbers this pipe carries; build makes the flow of each client.
    FlowPipeServer(ILogger* logger, const std::u16string& pipeName, const char16_t* ownerClass,
                   std::vector<uint32_t> flows, ComFlowBuilder build);
    // Stops serving when the owner did not.
    ~FlowPipeServer() override;
    FlowPipeServer(const FlowPipeServer&) = delete;
    FlowPipeServer& operator=(const FlowPipeServer&) = delete;

    void OnClientDisconnected(IPipeListener* listener) override;
    void OnClientTypeReceived(IPipeListener* listener) override;

protected:
    // Starts the clean-up worker and the first listener. 1 when the pipe is served; 0 when already started
    // or the first listener cannot be made or started (then nothing is left running).
    int StartServing(const FlowCollaborators& collaborators, const std::u16string& logContext);
    // Ends every connection (flows first, then their listeners, without disconnection callbacks) and deletes
    // every listener and flow. Nothing is called back afterwards. Safe to call twice.
    void StopServing();
    int ServerState() const { return serverState_.load(); }
    ILogger* Logger() const { return logger_; }

private:
    bool Carries(int flowNumber) const;

    ILogger* logger_;
    const char16_t* ownerClass_;
    std::vector<uint32_t> flows_;
    ComFlowBuilder build_;
    std::u16string logContext_;
    FlowCollaborators collaborators_;
};

} // namespace quillon
