#pragma once
#include "AppParam/IAppParamManager.h"
#include "BidiCom/IBidiCom.h"
#include "ExtCom/IExtComManager.h"
#include "GloNot/ILocNotSupervisor.h"
#include "Logger/ILogger.h"
#include "PrinterSupervisor/IPrinterSupervisor.h"
#include "PrinterEvent/IPrinterEventManager.h"
#include "StatusManager/IStatusManager.h"
#include "StatusManager/IStatusNotifier.h"
#include "BidiCom/IStatusReaderManager.h"

#include <memory>
#include <string>

namespace quillon {

// Builds the managers of one supervised printer in a fixed order, wires them, and tears them down in the
// reverse order (broker first, local notification supervisor last). Runs on the connection manager's thread.
// Destruction is bounded: the status manager is asked to stop first, so that a print checkpoint or a
// notification of the broker's flows ends at once, and each manager's stop is bounded (about 15 s in all).
class PrinterSupervisor : public IPrinterSupervisor {
public:
    PrinterSupervisor(ILogger* logger, IAppParamManager* params);
    ~PrinterSupervisor() override;

    bool Initialize(PrinterInstance* instance) override;

private:
    void DestroyManagers();

    int initialized_ = 0;
    ILogger* logger_;
    IAppParamManager* params_;
    PrinterInstance* instance_ = nullptr;
    std::unique_ptr<IBidiCom> communication_;
    std::unique_ptr<IStatusReaderManager> statusReader_;
    std::unique_ptr<IStatusManager> statusManager_;
    std::unique_ptr<IExtComManager> broker_;
    std::unique_ptr<IPrinterEventManager> eventManager_;
    std::unique_ptr<ILocNotSupervisor> notifier_;
    // The status manager's view of notifier_; deleted with it, after the status manager.
    std::unique_ptr<IStatusNotifier> statusNotifier_;
};

} // namespace quillon
