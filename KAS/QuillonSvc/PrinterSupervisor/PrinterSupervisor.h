#pragma once
#include "AppParam/IAppParamManager.h"
#include "BidiCom/IBidiCom.h"
#include "ExtCom/IExtComManager.h"
#include "GloNot/ILocNotSupervisor.h"
#include "Logger/ILogger.h"
#include "PrinterSupervisor/IPrinterSupervisor.h"
#include "PrinterSupervisor/IdlePrinterManager.h"
#include "StatusReader/IStatusReaderManager.h"

#include <memory>
#include <string>

namespace quillon {

// Builds the managers of one supervised printer in a fixed order, wires them, and tears them down in the
// reverse order (broker first, local notification supervisor last). Runs on the connection manager's thread.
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
    std::unique_ptr<IdlePrinterManager> statusManager_;
    std::unique_ptr<IExtComManager> broker_;
    std::unique_ptr<IdlePrinterManager> eventManager_;
    std::unique_ptr<ILocNotSupervisor> notifier_;
};

} // namespace quillon
