#pragma once
#include "centrepipes/FlowNumbers.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quillon {

// The flow numbers as the pipe servers compare them.
constexpr uint32_t kFlowLanguageMonitor = static_cast<uint32_t>(centrepipes::kFlowLanguageMonitor);
constexpr uint32_t kFlowSdk = static_cast<uint32_t>(centrepipes::kFlowSdk);
constexpr uint32_t kFlowLns = static_cast<uint32_t>(centrepipes::kFlowLns);
constexpr uint32_t kFlowUpdateControl = static_cast<uint32_t>(centrepipes::kFlowUpdateControl);

class ILogger;
class IPipeListener;
class PrinterInstance;
class IBidiCom;
class IStatusManager;
class IGloNotExtComManager;
class IChkSwUpdManager;

// One protocol flow on one pipe connection, run on its own thread.
class IComFlowSupervisor {
public:
    // Stores the collaborators (null for those the flow does not use) and starts the flow's thread.
    // 1 when started; 0 when already started or the thread could not start. The pointers must outlive the flow.
    virtual int Start(IPipeListener* listener, PrinterInstance* printer, IBidiCom* communication,
                      IStatusManager* statusManager, IGloNotExtComManager* notificationManager,
                      IChkSwUpdManager* updateManager) = 0;

    // Runs the flow on the calling thread, which must be the listener's own (the pipe server calls it from
    // OnClientTypeReceived), so that its records move straight on the pipe; returns when the request is
    // done. Same collaborators and results as Start.
    virtual int Serve(IPipeListener* listener, PrinterInstance* printer, IBidiCom* communication,
                      IStatusManager* statusManager, IGloNotExtComManager* notificationManager,
                      IChkSwUpdManager* updateManager) = 0;
    // Ends the flow's printer operations and waits at once, wherever it runs (also before it runs). Does not
    // wait for the flow.
    virtual void RequestStop() = 0;

    // Waits at most 15000 ms for the flow's thread.
    virtual ~IComFlowSupervisor() = default;
};

// Makes the flow of a flow number (null for a number it does not make or without memory), owned by the
// caller. The pipe servers are handed the application's builder, the one that knows every flow.
using ComFlowBuilder = std::function<std::unique_ptr<IComFlowSupervisor>(ILogger* logger, uint32_t flow)>;

} // namespace quillon
