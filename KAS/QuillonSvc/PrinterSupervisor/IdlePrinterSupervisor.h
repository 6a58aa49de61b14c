#pragma once
// Takes the place of the printer supervisor while the printer's managers are not part of the service: its
// Initialize succeeds for an instance and it runs nothing, so a printer initialises with its instance and is
// kept by the connection manager.
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "PrinterSupervisor/IPrinterSupervisor.h"

namespace quillon {

class IdlePrinterSupervisor : public IPrinterSupervisor {
public:
    IdlePrinterSupervisor(ILogger* logger, IAppParamManager* params);
    ~IdlePrinterSupervisor() override;

    // True for a non-null instance the first time; false otherwise.
    bool Initialize(PrinterInstance* instance) override;

private:
    ILogger* logger_;
    [[maybe_unused]] IAppParamManager* params_;
    PrinterInstance* instance_ = nullptr;
};

} // namespace quillon
