#pragma once

namespace quillon {

class PrinterInstance;
class IBidiCom;
class IStatusManager;
class ILocNotSupervisor;

// The broker of one supervised printer: serves "\\.\pipe\ExtCom" + printer ID.
class IExtComManager {
public:
    // Keeps the collaborators (they must outlive the broker) and starts the first pipe instance.
    // 1 on success; 0 when already initialised or the first instance could not start.
    virtual int Initialize(PrinterInstance* printer, IBidiCom* communication, IStatusManager* statusManager,
                           ILocNotSupervisor* notifier) = 0;

    // Deletes every flow and listener; waits for each at most 15000 ms.
    virtual ~IExtComManager() = default;
};

} // namespace quillon
