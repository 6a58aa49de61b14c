#pragma once
// The host's helper registered under "PrinterItemHelper": what the host knows of the printer selected at the
// moment of the call (an empty text while none is selected). The host owns it.
#include <QString>

class IPrinterItemHelperManager {
public:
    virtual ~IPrinterItemHelperManager() = default;
    virtual bool Initialize() = 0;
    virtual QString GetPrinterName() = 0;
    virtual QString GetModelPath() = 0;
    virtual QString GetModelFileName() = 0;
    virtual QString GetSettingsFileName() = 0;
    virtual QString GetRibbonFileName() = 0;
    // The folder of the printer model's description files: the host program's folder followed by the model
    // path and model file name configured for the printer's driver; empty when that folder does not exist.
    virtual QString GetFullModelPath() = 0;
    virtual QString GetDriverTypeID() = 0;
    virtual bool HasDeviceError() = 0;
};
