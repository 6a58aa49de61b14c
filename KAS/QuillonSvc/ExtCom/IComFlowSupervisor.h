#pragma once

namespace quillon {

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

    // Waits at most 15000 ms for the flow's thread.
    virtual ~IComFlowSupervisor() = default;
};

} // namespace quillon
