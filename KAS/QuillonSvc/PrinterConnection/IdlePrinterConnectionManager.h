#pragma once
// Takes the place of the component while it is not part of the service: Initialize succeeds and nothing
// runs, so the service's start and stop order runs whole. Says so in the debug log.
#include "AppParam/IAppParamManager.h"
#include "PrinterConnection/IPrinterConnectionManager.h"
#include "Logger/ILogger.h"

namespace quillon {

class IdlePrinterConnectionManager : public IPrinterConnectionManager {
public:
    IdlePrinterConnectionManager(ILogger* logger, IAppParamManager* params);
    ~IdlePrinterConnectionManager() override;

    bool Initialize() override;

private:
    ILogger* logger_;
    IAppParamManager* params_;
};

} // namespace quillon
